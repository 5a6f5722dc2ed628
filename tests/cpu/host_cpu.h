// The host CPU as an oracle: one instruction run natively, in 64-bit mode, from a page
// that also holds the registers. The page's code loads EAX..EDI (not ESP) and the flags,
// runs the instruction, and stores them back. A real-mode encoding means the same in
// 64-bit mode once the operand-size prefix is toggled, but for a few opcodes that 64-bit
// mode gives other meanings (for_64_bit_mode).
#pragma once

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace host_cpu {

using Bytes = std::vector<std::uint8_t>;

// EAX ECX EDX EBX ESP EBP ESI EDI and EFLAGS. ESP is neither loaded nor stored: the
// instructions run must leave it alone.
struct State {
    std::uint32_t r[8];
    std::uint32_t eflags;
};

// The real-mode instruction (prefixes 66 and 67, the opcode and the rest) for 64-bit
// mode: 66 toggled, INC and DEC of a register (40-4F, REX there) as FF /0 and FF /1, 82
// as 80. Nothing for the opcodes 64-bit mode lacks: DAA, DAS, AAA, AAS, AAM, AAD, SALC.
inline std::optional<Bytes> for_64_bit_mode(const Bytes& real_mode)
{
    Bytes b;
    bool had_66 = false;
    std::size_t k = 0;
    for (; k < real_mode.size() && (real_mode[k] == 0x66 || real_mode[k] == 0x67); ++k)
        if (real_mode[k] == 0x66)
            had_66 = true;
        else
            b.push_back(0x67);
    if (!had_66)
        b.push_back(0x66);
    if (k == real_mode.size())
        return std::nullopt;
    const std::uint8_t opcode = real_mode[k];
    for (std::uint8_t lacking : {0x27, 0x2F, 0x37, 0x3F, 0xD4, 0xD5, 0xD6})
        if (opcode == lacking)
            return std::nullopt;
    if (opcode >= 0x40 && opcode <= 0x4F) {
        b.insert(b.end(), {0xFF, static_cast<std::uint8_t>(0xC0 | (opcode & 8) | (opcode & 7))});
        return b;
    }
    b.push_back(opcode == 0x82 ? std::uint8_t{0x80} : opcode);
    b.insert(b.end(), real_mode.begin() + static_cast<std::ptrdiff_t>(k) + 1, real_mode.end());
    return b;
}

class HostCpu {
public:
    HostCpu()
    {
        void* p = ::mmap(nullptr, PAGE, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
        if (p != MAP_FAILED)
            page_ = static_cast<std::uint8_t*>(p);
    }
    ~HostCpu()
    {
        if (page_ != nullptr)
            ::munmap(page_, PAGE);
    }
    HostCpu(const HostCpu&) = delete;
    HostCpu& operator=(const HostCpu&) = delete;

    // False when no executable page below 2 GB could be had.
    bool ok() const { return page_ != nullptr; }

    // code: one instruction in its 64-bit-mode encoding.
    void run(const Bytes& code, State& s)
    {
        std::memset(page_ + STATE_AT, 0, 8 * 5);
        std::memcpy(page_ + STATE_AT, &s, sizeof s);
        build(code);
        reinterpret_cast<void (*)()>(page_ + CODE_AT)();
        std::memcpy(&s, page_ + STATE_AT, sizeof s);
    }

private:
    static constexpr std::size_t PAGE = 4096, STATE_AT = 0, CODE_AT = 256;

    std::uint32_t address(std::size_t offset) const
    {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(page_) + offset);
    }

    // Absolute [disp32] operands: ModRM rm 100 with a SIB of no base and no index.
    void build(const Bytes& instruction)
    {
        Bytes c;
        auto bytes = [&c](std::initializer_list<std::uint8_t> b) { c.insert(c.end(), b); };
        auto absolute = [&c, this](std::uint8_t reg, std::size_t offset) {
            c.insert(c.end(), {static_cast<std::uint8_t>(reg << 3 | 4), 0x25});
            const std::uint32_t v = address(offset);
            for (unsigned k = 0; k < 4; ++k)
                c.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
        };
        constexpr std::size_t FLAGS_AT = STATE_AT + 32;  // a quadword: the upper half stays 0
        bytes({0x53, 0x55});  // PUSH RBX, PUSH RBP
        for (std::uint8_t r = 0; r < 8; ++r)
            if (r != 4)
                bytes({0x8B}), absolute(r, STATE_AT + 4 * r);  // MOV r32,[state]
        bytes({0xFF}), absolute(6, FLAGS_AT), bytes({0x9D});  // PUSH [flags]; POPFQ
        c.insert(c.end(), instruction.begin(), instruction.end());
        bytes({0x9C, 0x8F}), absolute(0, FLAGS_AT);  // PUSHFQ; POP [flags]
        for (std::uint8_t r = 0; r < 8; ++r)
            if (r != 4)
                bytes({0x89}), absolute(r, STATE_AT + 4 * r);  // MOV [state],r32
        bytes({0xFC, 0x5D, 0x5B, 0xC3});  // CLD (the ABI's), POP RBP, POP RBX, RET
        std::memcpy(page_ + CODE_AT, c.data(), c.size());
    }

    std::uint8_t* page_ = nullptr;
};

}  // namespace host_cpu
