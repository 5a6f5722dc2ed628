// What the console asks of the run loop, and what the run loop answers when the run is
// over: the console starts no run itself, and the run loop prints nothing of the console.
#pragma once

#include <cstdint>
#include <vector>
#include <optional>

#include "debugger/proceed.h"

enum class RunKind {
    free,       // "go": the keyboard handler in, no target
    to_target,  // "run": until IP equals the target
    count,      // "count": exactly `count` instructions
    proceed,    // "proceed": until the instruction after the current one is reached
    trace,      // "trace": one instruction, after the interrupt that is due, if one is
    frame,      // "frame": until the beam's next vertical retrace in guest time (the PC only)
    back,       // "tb", "cb", "gb": the machine as it was at instruction back_to
};

struct RunRequest {
    RunKind kind = RunKind::free;
    std::uint16_t target = 0;  // RunKind::to_target: the offset; only IP is compared, not CS
    std::uint32_t count = 0;   // RunKind::count: at least 1
    ProceedGoal goal{};       // RunKind::proceed
    std::uint64_t back_to = 0;  // RunKind::back: an instruction count, at most the present one
    // RunKind::back to the present: the places newly followed ("qui", a pixel: bytes and
    // DAC entries, as the write log names them), whose past writes are found on the way.
    std::vector<std::uint32_t> note_writes_of = {};
    // RunKind::back ("gb"): instead of back_to, the newest instruction before the present
    // at which a forward run with the stops set now stops.
    bool to_last_stop = false;
};

// Why a run or a console step came back: the reasons the debugger has control, then the
// ends of the session, which go up to main; main ends the program.
enum class RunResult {
    target_reached,    // "run": IP on the target
    count_done,        // "count": the instructions have run
    proceed_done,      // "proceed": back after the instruction stepped over
    frame_reached,     // "frame": the next retrace has begun (frame_report says which)
    went_back,         // "tb", "cb", "gb": the machine is as it was at that instruction
    no_stop_before,    // "gb": no run stops before the present; the machine stays
    breakpoint,        // the next instruction is on a breakpoint
    watch,             // the last instruction changed a watched byte
    instruction_stop,  // an unknown opcode or a zero divisor, already reported
    stop_condition,    // an INT, a port, a register condition or an IRQ the console set
                       // (instruction_stops.h)
    break_key,         // F12
    interrupted,       // Ctrl+C
    // The session ends:
    session_end,       // the guest's RET or end call, Escape, "q", the window's close button,
                       // the end of a batch
    end_of_input,      // the console's input ended
    batch_done,        // -b K: the K instructions have run
    batch_stuck,       // -b: the guest waits for what a batch cannot give (a key, an
                       // interrupt with interrupts disabled or none to come)
    // The program ends before a session:
    usage_asked,       // "-h": the usage text, as asked
    nothing_to_run,    // no argument, an option without its value, a guest that cannot load
};

// What a "frame" run reached: the frame whose retrace began, the instructions run to it,
// and of them those spent waiting on port 3DAh and in interrupt handlers.
struct FrameReport {
    std::uint64_t frame = 0;
    std::uint64_t instructions = 0;
    std::uint64_t waiting = 0;
    std::uint64_t interrupts = 0;
};
inline FrameReport frame_report;

// A run again to the present instruction ("qui") that did not give the machine it left:
// its history had an interrupt taken elsewhere than a run of the count takes it.
inline bool replay_diverged = false;

constexpr bool ends_session(RunResult result) { return result >= RunResult::session_end; }
