#include "cpu/engine/pc_snapshot.h"

#include <cstring>

#include "cpu/engine/pc_state.h"
#include "cpu/x87/fpu_state.h"
#include "devices/vga/vga.h"
#include "devices/vga/vga_state_bytes.h"

namespace {

constexpr char MAGIC[4] = {'Z', 'M', 'B', 'X'};
constexpr std::size_t HEADER_BYTES = 8;

std::uint8_t CpuState::* const saved_flags[9] = {&CpuState::CF, &CpuState::PF, &CpuState::AF,
                                                 &CpuState::ZF, &CpuState::SF, &CpuState::TF,
                                                 &CpuState::IF, &CpuState::DF, &CpuState::OF};

struct Writer {
    std::vector<std::uint8_t>& out;
    void bytes(std::uint64_t v, unsigned n)
    {
        for (unsigned k = 0; k < n; ++k)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
};

struct Reader {
    const std::uint8_t* at;
    std::uint64_t bytes(unsigned n)
    {
        std::uint64_t v = 0;
        for (unsigned k = 0; k < n; ++k)
            v |= std::uint64_t{at[k]} << (8 * k);
        at += n;
        return v;
    }
};

constexpr std::size_t PAYLOAD_BYTES = 16 + 4 + 9 + 4 + (6 + 4 + 2 + 4) + 80;

}  // namespace

std::vector<std::uint8_t> pc_snapshot_block()
{
    std::vector<std::uint8_t> block(MAGIC, MAGIC + 4);
    Writer w{block};
    w.bytes(PC_SNAPSHOT_VERSION, 2);
    w.bytes(PAYLOAD_BYTES, 2);
    for (std::uint16_t high : register_high)
        w.bytes(high, 2);
    w.bytes(ext.FS, 2);
    w.bytes(ext.GS, 2);
    for (std::uint8_t CpuState::* flag : saved_flags)
        w.bytes(cpu.*flag != 0 ? 1 : 0, 1);
    w.bytes(ext.flags_upper_bits, 2);
    w.bytes(ext.eflags_high, 2);
    w.bytes(x87_unit.control, 2);
    w.bytes(x87_unit.status, 2);
    w.bytes(x87_unit.tags, 2);
    w.bytes(x87_unit.instruction_pointer, 4);
    w.bytes(x87_unit.last_opcode, 2);
    w.bytes(x87_unit.operand_pointer, 4);
    for (long double r : x87_unit.registers) {
        const Extended e = to_extended(r);
        w.bytes(e.significand, 8);
        w.bytes(e.sign_exponent, 2);
    }
    // Version 2: the VGA's state follows, its length in a doubleword.
    const std::vector<std::uint8_t> vga = pc_vga != nullptr ? vga_state_bytes(*pc_vga) : std::vector<std::uint8_t>{};
    w.bytes(vga.size(), 4);
    block.insert(block.end(), vga.begin(), vga.end());
    return block;
}

bool load_pc_snapshot_block(const std::uint8_t* bytes, std::size_t size)
{
    if (size < HEADER_BYTES + PAYLOAD_BYTES || std::memcmp(bytes, MAGIC, 4) != 0)
        return false;
    Reader r{bytes + 4};
    const std::uint64_t version = r.bytes(2);
    if ((version != 1 && version != PC_SNAPSHOT_VERSION) || r.bytes(2) != PAYLOAD_BYTES)
        return false;
    // Version 1 has no VGA part; version 2's is whole or empty (saved with no VGA).
    const std::uint8_t* vga = bytes + HEADER_BYTES + PAYLOAD_BYTES;
    const std::size_t rest = size - HEADER_BYTES - PAYLOAD_BYTES;
    const std::size_t vga_bytes = rest >= 4 ? rest - 4 : 0;
    if (version == 1 ? rest != 0
                     : (rest < 4 || Reader{vga}.bytes(4) != vga_bytes || (vga_bytes != 0 && vga_bytes != vga_state_size())))
        return false;
    if (vga_bytes != 0 && pc_vga != nullptr)
        load_vga_state(*pc_vga, vga + 4, vga_bytes);
    for (std::uint16_t& high : register_high)
        high = static_cast<std::uint16_t>(r.bytes(2));
    ext.FS = static_cast<std::uint16_t>(r.bytes(2));
    ext.GS = static_cast<std::uint16_t>(r.bytes(2));
    for (std::uint8_t CpuState::* flag : saved_flags)
        cpu.*flag = r.bytes(1) != 0 ? 1 : 0;
    ext.flags_upper_bits = static_cast<std::uint16_t>(r.bytes(2)) & 0x7000;
    ext.eflags_high = static_cast<std::uint16_t>(r.bytes(2));
    x87_unit.control = static_cast<std::uint16_t>(r.bytes(2));
    x87_unit.status = static_cast<std::uint16_t>(r.bytes(2));
    x87_unit.tags = static_cast<std::uint16_t>(r.bytes(2));
    x87_unit.instruction_pointer = static_cast<std::uint32_t>(r.bytes(4));
    x87_unit.last_opcode = static_cast<std::uint16_t>(r.bytes(2));
    x87_unit.operand_pointer = static_cast<std::uint32_t>(r.bytes(4));
    for (long double& reg : x87_unit.registers) {
        Extended e;
        e.significand = r.bytes(8);
        e.sign_exponent = static_cast<std::uint16_t>(r.bytes(2));
        reg = from_extended(e);
    }
    return true;
}
