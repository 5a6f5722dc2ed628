#include "cpu/engine/pc_snapshot.h"

#include <cstring>

#include "cpu/engine/pc_state.h"
#include "cpu/x86/pc_interface.h"
#include "cpu/x87/fpu_state.h"
#include "devices/state_bytes.h"

namespace {

constexpr char MAGIC[4] = {'Z', 'M', 'B', 'X'};
constexpr std::size_t HEADER_BYTES = 8;

std::uint8_t CpuState::* const saved_flags[9] = {&CpuState::CF, &CpuState::PF, &CpuState::AF,
                                                 &CpuState::ZF, &CpuState::SF, &CpuState::TF,
                                                 &CpuState::IF, &CpuState::DF, &CpuState::OF};

constexpr std::size_t CPU_BYTES = 16 + 4 + 9 + 4 + (6 + 4 + 2 + 4) + 80;
constexpr std::size_t VERSION_1_PAYLOAD_BYTES = CPU_BYTES;
constexpr std::size_t PAYLOAD_BYTES = CPU_BYTES + PcSound::STATE_BYTES;

}  // namespace

std::vector<std::uint8_t> pc_snapshot_block()
{
    std::vector<std::uint8_t> block(MAGIC, MAGIC + 4);
    StateWriter w{block};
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
    if (pc_board != nullptr)
        pc_board->sound().save_state(w, pc_board->clock().now());
    else
        block.resize(HEADER_BYTES + PAYLOAD_BYTES, 0);
    return block;
}

bool load_pc_snapshot_block(const std::uint8_t* bytes, std::size_t size)
{
    if (size < HEADER_BYTES || std::memcmp(bytes, MAGIC, 4) != 0)
        return false;
    StateReader r{bytes + 4};
    const std::uint64_t version = r.bytes(2);
    const std::uint64_t payload = r.bytes(2);
    // Version 1 has no sound devices: they stay as they are.
    const bool with_sound = version == PC_SNAPSHOT_VERSION && payload == PAYLOAD_BYTES;
    if (!with_sound && !(version == 1 && payload == VERSION_1_PAYLOAD_BYTES))
        return false;
    if (size != HEADER_BYTES + payload)
        return false;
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
    if (with_sound && pc_board != nullptr)
        pc_board->sound().load_state(r, pc_board->clock().now());
    return true;
}
