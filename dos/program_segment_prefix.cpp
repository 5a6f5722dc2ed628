/*
 * Lays out the program segment prefix in guest memory, clearing it first and then filling in the
 * fields that are not zero.
 */
#include "dos/program_segment_prefix.h"

#include <algorithm>
#include <cstring>

#include "dos/dos_memory.h"
#include "devices/guest_bytes.h"

namespace {

constexpr std::uint32_t PSP_BYTES = 0x100;
constexpr std::uint8_t INT_20[] = {0xCD, 0x20};
constexpr std::uint8_t INT_21_RETF[] = {0xCD, 0x21, 0xCB};
// Handles 0-4 are open on the console devices DOS starts with; 0xFF is a closed handle.
constexpr std::uint8_t FILE_TABLE[20] = {0x01, 0x01, 0x01, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

void blank_fcb(std::uint8_t* fcb)
{
    fcb[0] = 0;  // the default drive
    // Blanks the 11 characters of name and extension; the bytes after them stay zero from the
    // caller's fill.
    std::fill(fcb + 1, fcb + 12, std::uint8_t{' '});
}

}  // namespace

void build_program_segment_prefix(std::uint8_t* memory, std::uint16_t psp)
{
    const std::uint32_t base = linear_address(psp, 0);
    std::uint8_t* prefix = memory + base;
    std::fill(prefix, prefix + PSP_BYTES, std::uint8_t{0});
    std::memcpy(prefix, INT_20, sizeof INT_20);
    store_word(memory, base + 0x02, DOS_MEMORY_END);
    // Three vectors of 4 bytes each, copied as they stand now, so the vector table must be set up
    // before this call.
    std::memcpy(prefix + 0x0A, memory + 0x22 * 4, 12);  // INT 22h, 23h, 24h
    store_word(memory, base + 0x16, psp);
    std::memcpy(prefix + 0x18, FILE_TABLE, sizeof FILE_TABLE);
    store_word(memory, base + 0x32, sizeof FILE_TABLE);
    // Points back at the table just copied into this same PSP, whose size of 20 is stored at 0x32.
    store_far_pointer(memory, base + 0x34, psp, 0x18);
    store_far_pointer(memory, base + 0x38, 0xFFFF, 0xFFFF);  // no previous PSP
    store_word(memory, base + 0x2C, 0);
    std::memcpy(prefix + 0x50, INT_21_RETF, sizeof INT_21_RETF);
    blank_fcb(prefix + 0x5C);
    blank_fcb(prefix + 0x6C);
    prefix[0x80] = 0;
    prefix[0x81] = 0x0D;
}
