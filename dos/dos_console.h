// DOS's console on the PC (-x): the keyboard through the BIOS buffer (INT 16h) as its
// input, the screen through the BIOS teletype (INT 10h AH=0Eh) as its output. Output
// expands TAB to the next multiple of eight columns and hands BEL, BS, LF and CR to the
// teletype, as DOS's console driver does; the host's console never sees it. Input keys
// without ASCII come as 0, then their scan code on the next read.
//
// A read that finds no key returns ServiceOutcome::wait, as INT 16h AH=00h does: the CPU
// sleeps until an interrupt and makes the call again. A line being typed (AH=0Ah, or a
// read of standard input) is kept here between those calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bios/service_registers.h"

struct PcServices;

// A print through DOS of more characters than one call prints: what it is, and how
// many characters it has printed.
struct PendingOutput {
    std::uint8_t function;  // AH
    std::uint32_t text;     // DS:DX, linear
    std::uint32_t done;
};

struct DosConsole {
    std::optional<std::uint8_t> pending_scan;  // the second byte of a key without ASCII
    std::string line;                          // the line being typed, or typed and not yet read
    std::optional<std::uint32_t> line_buffer;  // AH=0Ah's buffer (linear) while its line is typed
    bool line_ready = false;                   // line is whole: a read of standard input takes from it
    bool flushed = false;                      // AH=0Ch has flushed for the call it now waits in
    std::optional<PendingOutput> output;       // a print that goes on at its next call
    std::string printed;                       // the last of what the guest printed, for the debugger
};

// The guest time one character takes through DOS's console driver and the BIOS
// teletype, in PIT ticks (about 30 us).
constexpr std::uint64_t CONSOLE_CHARACTER_TICKS = 36;

// A print of a longer text (AH=09h, AH=40h) returns ServiceOutcome::more after these
// many characters, and goes on where it stopped when the CPU makes the call again.
constexpr std::uint32_t CONSOLE_CHARACTERS_PER_CALL = 256;

// INT 21h AH = 01h, 02h, 06h, 07h, 08h, 09h, 0Ah, 0Bh, 0Ch.
ServiceOutcome dos_console_call(PcServices& pc, ServiceRegisters& regs);

// INT 29h: AL straight to the teletype.
ServiceOutcome fast_console_output(PcServices& pc, ServiceRegisters& regs);

// Handle output to the console (AH=40h): CX bytes from DS:DX, as AH=02h prints them;
// AX = CX when all are printed (else the outcome is more).
ServiceOutcome console_write(PcServices& pc, ServiceRegisters& regs);

// Handle input from the console (AH=3Fh on standard input): a line typed with echo and
// ended by Enter, given as its characters, CR and LF, at most count bytes to
// segment:offset a call; the rest is kept for the next read. Returns wait until the line
// is whole, else sets AX to the bytes read.
ServiceOutcome console_read(PcServices& pc, std::uint16_t segment, std::uint16_t offset, std::uint16_t count,
                            ServiceRegisters& regs);

// Whether a character is waiting (AH=0Bh, and IOCTL's input status).
bool console_character_ready(PcServices& pc);
