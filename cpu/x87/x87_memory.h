// The memory that x87 instructions read and write, at linear addresses the CPU has
// already formed. Only the x87 instructions call it, so its virtual calls stay off the
// integer core's paths. Wider values are little-endian byte sequences at a, a + 1, ...
#pragma once

#include <cstdint>

class X87Memory {
public:
    virtual std::uint8_t read8(std::uint32_t linear) = 0;
    virtual void write8(std::uint32_t linear, std::uint8_t value) = 0;

    std::uint16_t read16(std::uint32_t linear) { return static_cast<std::uint16_t>(read_bytes(linear, 2)); }
    std::uint32_t read32(std::uint32_t linear) { return static_cast<std::uint32_t>(read_bytes(linear, 4)); }
    std::uint64_t read64(std::uint32_t linear) { return read_bytes(linear, 8); }
    void write16(std::uint32_t linear, std::uint16_t value) { write_bytes(linear, value, 2); }
    void write32(std::uint32_t linear, std::uint32_t value) { write_bytes(linear, value, 4); }
    void write64(std::uint32_t linear, std::uint64_t value) { write_bytes(linear, value, 8); }

    // Ten bytes: an extended real or a packed BCD integer.
    void read80(std::uint32_t linear, std::uint8_t (&bytes)[10])
    {
        for (unsigned i = 0; i < 10; ++i)
            bytes[i] = read8(linear + i);
    }
    void write80(std::uint32_t linear, const std::uint8_t (&bytes)[10])
    {
        for (unsigned i = 0; i < 10; ++i)
            write8(linear + i, bytes[i]);
    }

protected:
    ~X87Memory() = default;

    // Where reads may be taken straight from while it points to a megabyte (addresses
    // wrapped within it), so that a wide read costs no call per byte; while it points to
    // null, or is null itself, every byte goes through read8.
    const std::uint8_t* const* direct_reads = nullptr;

private:
    std::uint64_t read_bytes(std::uint32_t linear, unsigned count)
    {
        std::uint64_t value = 0;
        if (direct_reads != nullptr && *direct_reads != nullptr) {
            for (unsigned i = count; i-- > 0;)
                value = (value << 8) | (*direct_reads)[(linear + i) & 0xFFFFF];
            return value;
        }
        // In address order, as every other load hears of its bytes.
        for (unsigned i = 0; i < count; ++i)
            value |= std::uint64_t{read8(linear + i)} << (8 * i);
        return value;
    }
    void write_bytes(std::uint32_t linear, std::uint64_t value, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i)
            write8(linear + i, static_cast<std::uint8_t>(value >> (8 * i)));
    }
};
