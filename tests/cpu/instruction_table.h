// Instruction tables: each row gives the guest bytes at CS:IP, how the state differs
// from the reset state before the instruction, and how the state must differ after it.
// One execute_instruction runs per row; every register, flag and memory byte is then
// compared, so a row also fails on any change it did not announce.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cpu/engine/run_flags.h"
#include "cpu/engine/cpu_state.h"
#include "cpu/engine/execute.h"
#include "cpu/engine/memory.h"
#include "devices/vga_adapter.h"

struct MemoryByte {
    std::uint32_t linear;
    std::uint8_t value;
};

struct InstructionRow {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::function<void(CpuState&)> before = [](CpuState&) {};
    std::function<void(CpuState&)> after = [](CpuState&) {};
    std::vector<MemoryByte> memory_before = {};
    std::vector<MemoryByte> memory_after = {};
};

inline std::vector<std::uint8_t> memory_copy()
{
    return {guest_memory, guest_memory + GUEST_MEMORY_SIZE};
}

// A clean machine: memory zero, reset registers, no display yet, nothing running.
inline void reset_machine()
{
    std::memset(guest_memory, 0, GUEST_MEMORY_SIZE);
    cpu_reset();
    adapter_reset();
    set_display_buffer(nullptr);
    run_active = 0;
    stop_request = 0;
    messages_on = 0;
}

inline void place_bytes(const std::vector<std::uint8_t>& bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i)
        guest_memory[linear_address(cpu.CS, static_cast<std::uint32_t>(cpu.IP + i) & 0xFFFF)] = bytes[i];
}

inline void run_one_instruction() { execute_instruction(current_opcode()); }

inline void expect_same_state(const CpuState& actual, const CpuState& expected)
{
#define ZEMBO_EXPECT_FIELD(field) EXPECT_EQ(actual.field, expected.field) << #field
    ZEMBO_EXPECT_FIELD(AX); ZEMBO_EXPECT_FIELD(DX); ZEMBO_EXPECT_FIELD(CX); ZEMBO_EXPECT_FIELD(BX);
    ZEMBO_EXPECT_FIELD(BP); ZEMBO_EXPECT_FIELD(SI); ZEMBO_EXPECT_FIELD(DI); ZEMBO_EXPECT_FIELD(SP);
    ZEMBO_EXPECT_FIELD(CS); ZEMBO_EXPECT_FIELD(SS); ZEMBO_EXPECT_FIELD(DS); ZEMBO_EXPECT_FIELD(ES);
    ZEMBO_EXPECT_FIELD(IP);
    ZEMBO_EXPECT_FIELD(CF); ZEMBO_EXPECT_FIELD(PF); ZEMBO_EXPECT_FIELD(AF); ZEMBO_EXPECT_FIELD(ZF);
    ZEMBO_EXPECT_FIELD(SF); ZEMBO_EXPECT_FIELD(TF); ZEMBO_EXPECT_FIELD(IF); ZEMBO_EXPECT_FIELD(DF);
    ZEMBO_EXPECT_FIELD(OF);
#undef ZEMBO_EXPECT_FIELD
}

inline void expect_same_memory(const std::vector<std::uint8_t>& expected)
{
    int reported = 0;
    for (std::uint32_t a = 0; a < GUEST_MEMORY_SIZE && reported < 8; ++a)
        if (guest_memory[a] != expected[a]) {
            ADD_FAILURE() << "memory at 0x" << std::hex << a << " is 0x" << int{guest_memory[a]}
                          << ", expected 0x" << int{expected[a]};
            ++reported;
        }
}

inline void run_row(const InstructionRow& row)
{
    SCOPED_TRACE(row.name);
    reset_machine();
    row.before(cpu);
    for (const MemoryByte& b : row.memory_before)
        guest_memory[b.linear] = b.value;
    place_bytes(row.bytes);

    CpuState expected = cpu;
    row.after(expected);
    std::vector<std::uint8_t> expected_memory = memory_copy();
    for (const MemoryByte& b : row.memory_after)
        expected_memory[b.linear] = b.value;

    run_one_instruction();
    expect_same_state(cpu, expected);
    expect_same_memory(expected_memory);
    EXPECT_EQ(stop_request, 0);
    EXPECT_EQ(messages_on, 0) << "no stop message";
}

inline void run_rows(const std::vector<InstructionRow>& rows)
{
    for (const InstructionRow& row : rows)
        run_row(row);
}

// A word register of a state copy by its encoding (AX, CX, DX, BX, SP, BP, SI, DI).
inline std::uint16_t* word_register_in(CpuState& s, unsigned field)
{
    std::uint16_t* const fields[8] = {&s.AX, &s.CX, &s.DX, &s.BX, &s.SP, &s.BP, &s.SI, &s.DI};
    return fields[field];
}

// The linear address of an offset in the default data segment after reset.
inline std::uint32_t ds_address(std::uint32_t offset) { return linear_address(LOAD_SEGMENT, offset); }
