// A guest run two ways: by the run engine in whole decoded blocks, and one
// execute_instruction at a time as "t" does, counting each instruction as the run loop's
// single step does. The single-step path is the reference: whatever the engine runs must
// leave the registers, flags, memory and counts that one count per executed instruction
// gives.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cpu/engine/cpu_state.h"
#include "cpu/engine/execute.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/op_handlers.h"
#include "cpu/engine/run_stats.h"
#include "cpu/engine/run_flags.h"
#include "devices/vga_adapter.h"
#include "tests/cpu/instruction_table.h"
#include "tests/support/fixture_files.h"

// Everything a run can change, the counts included.
struct MachineState {
    CpuState registers;
    std::vector<std::uint8_t> memory;
    std::vector<std::uint8_t> window;
    std::uint64_t instructions;
    std::array<std::uint64_t, 256> opcodes;
    std::int32_t active, stop;
};

inline MachineState machine_state()
{
    sync_engine_counts();
    MachineState m{cpu, memory_copy(), {vga_window, vga_window + VGA_WINDOW_BYTES}, instruction_count, {},
                   run_active, stop_request};
    std::copy(std::begin(opcode_counts), std::end(opcode_counts), m.opcodes.begin());
    return m;
}

inline void expect_same_machine(const MachineState& actual, const MachineState& expected)
{
    expect_same_state(actual.registers, expected.registers);
    EXPECT_EQ(actual.instructions, expected.instructions);
    for (unsigned k = 0; k < 256; ++k)
        EXPECT_EQ(actual.opcodes[k], expected.opcodes[k]) << "opcode 0x" << std::hex << k;
    EXPECT_EQ(actual.active, expected.active);
    EXPECT_EQ(actual.stop, expected.stop);
    EXPECT_TRUE(actual.memory == expected.memory) << "guest memory differs";
    EXPECT_TRUE(actual.window == expected.window) << "the VGA window differs";
}

// build/guests/NAME.com.
inline std::vector<std::uint8_t> guest_image(const std::string& name)
{
    const char* guests = std::getenv("ZEMBO_GUESTS");
    return read_whole_file(std::filesystem::path(guests != nullptr ? guests : ".") / (name + ".com"));
}

// The guest back at its start on a clean machine: at 1586:0100, CX = its size, no counts,
// a run active. Decoded code is kept, as when memory is written past the guest's stores.
inline void restart_guest(const std::vector<std::uint8_t>& image)
{
    sync_engine_counts();  // executions still pending in decoded blocks belong to the last run
    reset_machine();
    if (!image.empty())  // memcpy from the null data() of an empty vector is undefined
        std::memcpy(guest_memory + linear_address(LOAD_SEGMENT, 0x0100), image.data(), image.size());
    cpu.CX = static_cast<std::uint16_t>(image.size());
    instruction_count = 0;
    std::fill(std::begin(opcode_counts), std::end(opcode_counts), 0);
    run_active = 1;
}

// As start-up loads a guest: restarted, with no decoded code and no run target.
inline void load_guest_image(const std::vector<std::uint8_t>& image)
{
    forget_decoded_code();
    set_engine_stop_ip(NO_STOP_IP);
    restart_guest(image);
}

// The run goes on until RET asks for the end or a stop hands control to the console.
inline bool guest_running() { return run_active != 0 && stop_request == 0; }

// The single-step path: the opcode at CS:IP, one instruction, its counts.
inline void step_once()
{
    const std::uint8_t opcode = current_opcode();
    execute_instruction(opcode);
    ++instruction_count;
    ++opcode_counts[opcode];
}

inline void step_until_count(std::uint64_t count)
{
    while (guest_running() && instruction_count < count)
        step_once();
}

// The engine as the run loop calls it, one budget after another, until the run stops or
// `count` instructions have run (whole blocks: a few more may run).
inline void run_engine_until_count(std::uint64_t count, std::int64_t budget = 4096)
{
    while (guest_running() && instruction_count < count) {
        run_engine(budget);
        sync_engine_counts();
    }
}

// What the single-step path leaves after exactly `count` instructions of the guest.
inline MachineState stepped_state(const std::vector<std::uint8_t>& image, std::uint64_t count)
{
    load_guest_image(image);
    step_until_count(count);
    return machine_state();
}
