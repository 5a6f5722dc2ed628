// The registers a BIOS or DOS service of the PC (-x) reads and returns. The CPU copies
// its registers in before the call and the changed ones back after it; CF and ZF are the
// flags the services report through (the CPU puts them into the caller's FLAGS image).
#pragma once

#include <cstdint>

struct ServiceRegisters {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    std::uint16_t si = 0, di = 0, bp = 0;
    std::uint16_t ds = 0, es = 0;
    bool cf = false;
    bool zf = false;
    // Guest time that the service's work takes, in PIT ticks, as the BIOS or DOS code it
    // stands for would spend it; the guest's clock moves on by it after the call.
    std::uint64_t work_ticks = 0;

    std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
    std::uint8_t al() const { return static_cast<std::uint8_t>(ax); }
    std::uint8_t bh() const { return static_cast<std::uint8_t>(bx >> 8); }
    std::uint8_t bl() const { return static_cast<std::uint8_t>(bx); }
    std::uint8_t cl() const { return static_cast<std::uint8_t>(cx); }
    void set_al(std::uint8_t value) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | value); }
    void set_ah(std::uint8_t value) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | value << 8); }
};

// How a service call ended. wait: the call cannot finish yet (a key is awaited); the CPU
// lets pending interrupts in, with interrupts enabled as the BIOS's STI before its wait
// loop has them, and makes the same call again. more: the call has done a bounded part
// of its work and does the rest when it is made again, which the CPU does at once, as
// the next iteration of a REP string instruction (each counts as an instruction), so
// that no single instruction makes the host work long. unsupported: the function in
// AH is not provided; the caller reports it like an unknown opcode. end_program: the
// program has ended (INT 20h, INT 21h AH = 0 or 4Ch), as a guest RET ends it without -x.
enum class ServiceOutcome : std::uint8_t { done, wait, more, unsupported, end_program };
