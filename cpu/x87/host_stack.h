// The guest's x87 state held in the host's x87 across a run of the engine, so that the
// forms of native_forms.h run as single host instructions: loaded when a run first reaches
// one, with the guest's rounding and precision control and every exception masked (each
// takes its masked response, as on FpuState), and put back into FpuState (spilled) when
// the run leaves the engine or a form's handler is to run on FpuState. Meanwhile the
// host's sticky flags gather the guest's; ES and B are the guest's control word's to set.
//
// While it is live the host's x87 stack is not empty, which the calling convention wants
// across calls: nothing the engine calls uses the x87 but the handlers on FpuState, which
// spill first (no code but the x87 unit's uses long double, and the snapshot's, which
// runs between stretches of the engine).
#pragma once

#include <cstdint>

#include "cpu/x87/fpu_state.h"

// Whether the host's x87 holds the guest's state.
inline bool x87_live = false;
// While live: bit i set when ST(i) holds a value, kept by the native forms, so that they
// see a stack fault coming without asking the host.
inline std::uint8_t x87_full = 0;

// While live: whether a register held an unnormal at the load (a value with its integer
// bit clear above the denormals, which no operation makes: only FLD m80real and FRSTOR,
// which go through the handlers and end the host's hold, bring one in).
inline bool x87_unnormals = false;

// How many times the guest's state was loaded into the host's x87.
inline std::uint64_t x87_loads = 0;

// Loads the guest's state into the host's x87. False (nothing loaded) for a state that
// the host would not keep as it is (host_stack.cpp): that state is left to the handlers.
bool x87_go_live(const FpuState& s);

// Puts the host's state back into s and leaves the host's x87 empty, with its own
// control word. Only while live.
void x87_spill(FpuState& s);

inline void x87_settle(FpuState& s)
{
    if (x87_live) [[unlikely]]
        x87_spill(s);
}

// The guest's status word from the host's: ES and B as the guest's sticky ones at the
// load, or set when an exception flag is unmasked by the guest's control word.
std::uint16_t x87_guest_status(const FpuState& s, std::uint16_t host_status);

// FLDCW while live: ES and B as the old control word leaves them, then the new one's,
// which the host takes with every exception masked.
void x87_load_control_word(FpuState& s, std::uint16_t control);

// The guest's status word now, while live.
inline std::uint16_t x87_live_status(const FpuState& s)
{
    std::uint16_t host;
    asm volatile("fnstsw %0" : "=m"(host));
    return x87_guest_status(s, host);
}
