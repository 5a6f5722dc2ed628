// What the -x machine has beyond the subset's register file: FS and GS, the FLAGS bits
// the subset has no byte for, and the segment bases its address forms read. (The upper
// halves of the 32-bit registers are register_high, beside the live state.)
#pragma once

#include <cstdint>

#include "cpu/engine/cpu_state.h"
#include "cpu/engine/live_state.h"
#include "cpu/engine/machine_kind.h"
#include "cpu/engine/operands.h"
#include "cpu/x86/flags.h"
#include "cpu/x87/execute_x87.h"

struct PcCpuState {
    std::uint16_t FS = 0, GS = 0;
    // FLAGS bits 12-14 (IOPL and NT), writable in real mode, and EFLAGS bits 16-31 as
    // POPFD may set them (AC and ID; the others stay 0 in real mode).
    std::uint16_t flags_upper_bits = 0;
    std::uint16_t eflags_high = 0;
};

inline PcCpuState ext{};

// The machine's x87 unit, as FNINIT leaves it at power-on and at every -x start.
inline FpuState x87_unit = fpu_power_on();

// Set by HLT, which leaves the run engine with IP after it: the run loop may wait there
// for an interrupt. Whoever resumes the CPU clears it.
inline bool cpu_halted = false;
// Set with cpu_halted by a BIOS or DOS call that waits for a key (not by INT 15h's timed
// wait): the CPU sleeps in the BIOS's wait loop. A batch, which has no keyboard, ends there.
inline bool cpu_waits_for_key = false;

// Segment registers by their encoding number: ES, CS, SS, DS, FS, GS.
inline std::uint16_t* const segment_register_at[6] = {&cpu.ES, &cpu.CS, &cpu.SS, &cpu.DS, &ext.FS, &ext.GS};

inline void refresh_segment_bases()
{
    for (unsigned n = 0; n < 6; ++n)
        segment_base[n] = std::uint32_t{*segment_register_at[n]} << 4;
}

inline void set_segment(unsigned n, std::uint16_t value)
{
    *segment_register_at[n] = value;
    segment_base[n] = std::uint32_t{value} << 4;
}

// The live state of the machine in use, from the register file and back.
inline Live machine_live_from(const CpuState& c)
{
    Live s = live_from(c);
    if (machine_kind == MachineKind::pc)
        PcFlags::load(s, c);
    refresh_segment_bases();
    return s;
}

inline void machine_store_live(const Live& s, CpuState& c)
{
    store_registers(s, c);
    if (machine_kind == MachineKind::pc)
        PcFlags::store(s, c);
    else
        store_flags(s, c);
}

// The FLAGS word of the register file, as PUSHF would push it with -x.
inline std::uint16_t cpu_flags_word(const CpuState& c)
{
    return static_cast<std::uint16_t>((c.CF != 0) | 2 | ((c.PF != 0) << 2) | ((c.AF != 0) << 4) | ((c.ZF != 0) << 6) |
                                      ((c.SF != 0) << 7) | ((c.TF != 0) << 8) | ((c.IF != 0) << 9) |
                                      ((c.DF != 0) << 10) | ((c.OF != 0) << 11) | (ext.flags_upper_bits & 0x7000));
}

// A 32-bit register of the register file with its upper half, by encoding number.
inline std::uint32_t cpu_dword_register(const CpuState& c, unsigned n)
{
    const std::uint16_t low[8] = {c.AX, c.CX, c.DX, c.BX, c.SP, c.BP, c.SI, c.DI};
    return low[n] | (std::uint32_t{register_high[n]} << 16);
}
