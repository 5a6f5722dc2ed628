// What the console asks of the run loop, and what the run loop answers when the run is
// over: the console starts no run itself, and the run loop prints nothing of the console.
#pragma once

#include <cstdint>

#include "debugger/proceed.h"

// The offset at which a "run" stops; only IP is compared, not CS.
inline std::uint16_t run_target = 0;

enum class RunKind {
    free,       // "go": the keyboard handler in, no target
    to_target,  // "run": until IP equals run_target
    count,      // "count": exactly `count` instructions
    proceed,    // "proceed": until the instruction after the current one is reached
};

struct RunRequest {
    RunKind kind = RunKind::free;
    std::uint32_t count = 0;  // RunKind::count: at least 1
    ProceedGoal goal{};       // RunKind::proceed
};

// Why a run came back to the console. The other ends (a guest RET, Escape, the close
// button) end the program and do not come back.
enum class RunStop {
    target_reached,    // "run": IP on run_target
    count_done,        // "count": the instructions have run
    proceed_done,      // "proceed": back after the instruction stepped over
    breakpoint,        // the next instruction is on a breakpoint
    watch,             // the last instruction changed a watched byte
    instruction_stop,  // an unknown opcode or a zero divisor, already reported
    break_key,         // F12
    interrupted,       // Ctrl+C
};
