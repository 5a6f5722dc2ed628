// With -x a snapshot holds the rest of the machine after the subset's 1,048,602 bytes: a
// versioned block of tagged sections, so that F6 gives back exactly what F5 saved.
// Without -x files with the block are refused as any other size is, and with -x files
// without it.
//
//   "ZMBX", version (word), then sections: tag (4 bytes), length (dword), bytes;
//   little-endian throughout.
//   "CPU "  8 words   upper halves of EAX, ECX, EDX, EBX, ESP, EBP, ESI, EDI
//           2 words   FS, GS
//           9 bytes   CF PF AF ZF SF TF IF DF OF, 0 or 1
//           2 words   FLAGS bits 12-14, EFLAGS bits 16-31
//           x87: control, status, tag words; instruction pointer (dword), last opcode
//           (word), operand pointer (dword); R0-R7 as 80-bit values, 10 bytes each
//           1 byte    the CPU halted (HLT, or a BIOS call waiting for a key)
//   "TIME"  qword     the guest tick it was saved at: device times move by the difference
//   "BORD"  the PIT's channels, the PIC, the keyboard controller and its queue, port
//           61h (devices/device_state.cpp)
//   "VGA "  every register and index, the latches, the 256 KB of planes, the DAC, where
//           the beam's frame began (devices/vga/vga_state_bytes.h)
//   "SND "  the OPL3's registers and timers, the Sound Blaster's DSP, transfer and mixer,
//           the DMA controller, the MPU-401's mode (devices/sound/pc_sound.h)
// A section a version does not know is skipped.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint16_t PC_SNAPSHOT_VERSION = 2;

// The block for the machine as it is now.
std::vector<std::uint8_t> pc_snapshot_block();

// Takes a block in; false, having changed nothing, when it is not a block of a version
// this program reads.
bool load_pc_snapshot_block(const std::uint8_t* bytes, std::size_t size);
