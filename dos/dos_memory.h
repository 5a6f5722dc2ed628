// DOS memory management of the PC (-x) (INT 21h AH = 48h, 49h, 4Ah) over a chain of
// memory control blocks in the guest's memory, as DOS keeps them: each block is
// preceded by a 16-byte MCB ('M', or 'Z' for the last; owner PSP, 0 when free; size in
// paragraphs). Free neighbours are merged when the chain is searched; allocation takes
// the first block that fits.
#pragma once

#include <cstdint>

#include "bios/service_registers.h"
#include "dos/dos_errors.h"

// The first segment past the memory DOS manages: paragraph 0x9FFF is not given out, so
// the program sees 0x9FFF as the top of its memory, as DOSBox shows it.
constexpr std::uint16_t DOS_MEMORY_END = 0x9FFF;

struct DosArena {
    std::uint16_t first_block;  // the segment of the first MCB
    std::uint16_t owner;        // the running program's PSP: the owner of new blocks
};

// A .COM program starts owning all the memory from its PSP to the top: one 'Z' block
// at psp - 1. Returns the arena for the calls below.
DosArena dos_memory_initialise(std::uint8_t* memory, std::uint16_t psp);

// AH = 48h: BX paragraphs; AX = the new block's segment, or CF with AX = 8 and BX = the
// largest free block. AH = 49h: frees the block at ES. AH = 4Ah: resizes the block at ES
// to BX paragraphs, or CF with AX = 8 and BX = the most that block can have. A segment
// that is not a block of the chain gives CF and AX = 9, a broken chain CF and AX = 7.
ServiceOutcome dos_memory_call(std::uint8_t* memory, const DosArena& arena, ServiceRegisters& regs);
