// With -x a snapshot holds the rest of the machine after the subset's 1,048,602 bytes:
// a versioned block with the upper halves of the 32-bit registers, FS and GS, the flags,
// and the x87 unit. Without -x files with the block are refused as any other size is.
//
//   "ZMBX", version (word), payload length (word), then the payload, little-endian:
//   8 words   upper halves of EAX, ECX, EDX, EBX, ESP, EBP, ESI, EDI
//   2 words   FS, GS
//   9 bytes   CF PF AF ZF SF TF IF DF OF, 0 or 1
//   2 words   FLAGS bits 12-14, EFLAGS bits 16-31
//   x87: control, status, tag words; instruction pointer (dword), last opcode (word),
//        operand pointer (dword); R0-R7 as 80-bit values, 10 bytes each
//   version 2: the sound devices (PcSound::save_state); version 1 files, without
//        them, still load and leave the sound devices as they are
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint16_t PC_SNAPSHOT_VERSION = 2;

// The block for the machine as it is now.
std::vector<std::uint8_t> pc_snapshot_block();

// Takes a block in; false, having changed nothing, when it is not a block of a version
// this program reads.
bool load_pc_snapshot_block(const std::uint8_t* bytes, std::size_t size);
