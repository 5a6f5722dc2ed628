// Instruction tables for the -x machine: as instruction_table.h, with the upper halves of
// the 32-bit registers in the state, and IP after the instruction unless a row says
// otherwise. Each row runs one instruction with the -x machine selected; the subset is
// selected again afterwards.
#pragma once

#include <array>
#include <string>

#include "cpu/engine/pc_state.h"
#include "cpu/engine/machine_kind.h"
#include "tests/cpu/instruction_table.h"

struct PcState {
    CpuState c;
    std::array<std::uint16_t, 8> high{};

    void set32(unsigned r, std::uint32_t v)
    {
        *word_register_in(c, r) = static_cast<std::uint16_t>(v);
        high[r] = static_cast<std::uint16_t>(v >> 16);
    }
};

// The six arithmetic flags: those named (C P A Z S O) set, the others clear.
inline void flags(PcState& s, const std::string& set)
{
    auto is = [&](char f) -> std::uint8_t { return set.find(f) != std::string::npos ? 1 : 0; };
    s.c.CF = is('C');
    s.c.PF = is('P');
    s.c.AF = is('A');
    s.c.ZF = is('Z');
    s.c.SF = is('S');
    s.c.OF = is('O');
}

struct PcRow {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::function<void(PcState&)> before = [](PcState&) {};
    std::function<void(PcState&)> after = [](PcState&) {};
    std::vector<MemoryByte> memory_before = {};
    std::vector<MemoryByte> memory_after = {};
};

inline void reset_pc_machine()
{
    reset_machine();
    for (auto& h : register_high)
        h = 0;
    ext = PcCpuState{};
}

inline void run_pc_row(const PcRow& row)
{
    SCOPED_TRACE(row.name);
    reset_pc_machine();
    machine_kind = MachineKind::pc;
    PcState state{cpu, {}};
    row.before(state);
    cpu = state.c;
    std::copy(state.high.begin(), state.high.end(), register_high);
    for (const MemoryByte& b : row.memory_before)
        guest_memory[b.linear] = b.value;
    place_bytes(row.bytes);

    PcState expected = state;
    expected.c.IP = static_cast<std::uint16_t>(expected.c.IP + row.bytes.size());
    row.after(expected);
    std::vector<std::uint8_t> expected_memory = memory_copy();
    for (const MemoryByte& b : row.memory_after)
        expected_memory[b.linear] = b.value;

    run_one_instruction();
    machine_kind = MachineKind::subset;
    expect_same_state(cpu, expected.c);
    for (unsigned r = 0; r < 8; ++r)
        EXPECT_EQ(register_high[r], expected.high[r]) << "upper half of register " << r;
    expect_same_memory(expected_memory);
    EXPECT_EQ(stop_request, 0);
    EXPECT_EQ(messages_on, 0) << "no stop message";
}

inline void run_pc_rows(const std::vector<PcRow>& rows)
{
    for (const PcRow& row : rows)
        run_pc_row(row);
}
