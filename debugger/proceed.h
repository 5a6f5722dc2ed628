// "proceed": the current instruction runs as one step even when it calls, interrupts,
// loops or repeats; the run ends at the instruction that follows it in memory.
#pragma once

#include <cstddef>
#include <cstdint>

struct ProceedGoal {
    std::uint16_t cs, ip;  // the instruction after the one stepped over
    std::uint16_t sp;      // its stack depth: a deeper SP is a nested call still running
};

// Whether an instruction (its bytes, prefixes first) is stepped over rather than traced:
// CALL, INT, INT3, INTO, LOOP/LOOPE/LOOPNE, and a REP/REPNE string instruction.
bool steps_over(const std::uint8_t* bytes, std::size_t length);

// The goal for the instruction of `length` bytes at cs:ip, with the stack at sp.
ProceedGoal proceed_goal(std::uint16_t cs, std::uint16_t ip, std::uint16_t sp, std::uint8_t length);

// At the goal's CS:IP with the stack no deeper than when the run began.
bool proceed_goal_reached(const ProceedGoal& goal, std::uint16_t cs, std::uint16_t ip, std::uint16_t sp);
