// What a run pays for the host: a countdown of instructions, then the servicing of host
// events and the hotkey poll.
//
// Keys reach the interrupt-9 slot on this thread, between two instructions, only when
// host events are serviced; so key_down and the latches change only there and through a
// hotkey's own action. The hotkey poll therefore runs after each servicing and for as
// long as the last poll acted (a second held hotkey acts after the next instruction),
// which is exactly what polling after every instruction would do.
#pragma once

#include <cstdint>
#include <optional>

#include "app/session.h"
#include "debugger/run_request.h"

// Instructions between two readings of the clock (some 15 to 30 microseconds of guest
// code, well within the millisecond of a servicing); the events are serviced when a
// millisecond has passed since the last servicing. Each reading makes the engine leave,
// which costs about as much as a few hundred guest instructions.
constexpr std::uint32_t INSTRUCTIONS_PER_CLOCK_READING = 16384;
inline std::uint32_t instructions_until_attention = 1;

// The hotkey poll if it is due, the clock reading and the servicing if it is due. A
// Ctrl+C seen by the servicing lets no hotkey act after it.
std::optional<RunResult> attend_to_host(Session& session);

// At the start of each run: frames are counted from now_ms (one drawn out of
// frame_skip + 1), and the hotkeys are polled after the first instruction.
void start_run_attention(std::uint32_t now_ms, std::uint8_t frame_skip);
