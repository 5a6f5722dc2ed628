// Guest memory that the host writes on the guest's behalf (the BIOS and DOS services run
// behind the ROM stubs; a DMA transfer would bracket itself the same way): decoded code
// it overwrites is retired, watched bytes it changes stop the run, as a guest store's
// would, with the writer named, and followed bytes it changes are its writes.
#pragma once

#include <cstdint>

// Before the writer runs: the bytes of decoded code are kept (256-byte pieces holding
// code, a few for an intro).
void before_outside_writes();

// After it ran: blocks whose bytes changed are retired; watched bytes it changed are
// watch hits of `writer` (the service's interrupt number).
void after_outside_writes(std::uint8_t writer);
