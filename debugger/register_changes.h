// The registers an instruction changed, as a trace line lists them: "AX=0013
// ESI=00010102 DS=A000 CF=1 ZF=1". With -x a 32-bit register whose upper half changed
// shows whole, the others by their 16-bit names; the flags by the names "x" takes, with
// their new value.
#pragma once

#include <cstdint>
#include <string>

// The registers a trace line compares, the general ones in their encoding order.
struct TracedRegisters {
    std::uint32_t general[8];   // EAX ECX EDX EBX ESP EBP ESI EDI (without -x, the upper halves 0)
    std::uint16_t segments[6];  // ES CS SS DS FS GS
    std::uint8_t flags[9];      // CF PF AF ZF SF TF IF DF OF
};
TracedRegisters traced_registers();
// The changes from before to after; empty when none.
std::string changed_registers(const TracedRegisters& before, const TracedRegisters& after);
