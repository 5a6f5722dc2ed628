/*
 * Copies the CPU's registers and flags into a plain value, and turns two such values into the text
 * of their differences. A caller takes one value before an instruction and one after it, then has
 * them compared. The general registers come first in the text, then the segments, then the flags.
 */
#include "debugger/register_changes.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "cpu/engine/cpu_state.h"
#include "cpu/engine/machine_kind.h"
#include "cpu/engine/operands.h"
#include "cpu/engine/pc_state.h"
#include "debugger/disasm/disasm_tables.h"

namespace {

constexpr const char* SEGMENT_NAMES[6] = {"ES", "CS", "SS", "DS", "FS", "GS"};
constexpr const char* FLAG_NAMES[9] = {"CF", "PF", "AF", "ZF", "SF", "TF", "IF", "DF", "OF"};

}  // namespace

TracedRegisters traced_registers()
{
    TracedRegisters r{};
    const bool pc = machine_kind == MachineKind::pc;
    // Without -x the 16-bit value widens with a zero upper half, so the comparison below never
    // picks the 32-bit form there.
    for (unsigned n = 0; n < 8; ++n)
        r.general[n] = pc ? cpu_dword_register(cpu, n) : *word_registers[n];
    const std::uint16_t segments[6] = {cpu.ES, cpu.CS, cpu.SS, cpu.DS, pc ? ext.FS : std::uint16_t{0},
                                       pc ? ext.GS : std::uint16_t{0}};
    std::copy(std::begin(segments), std::end(segments), r.segments);
    const std::uint8_t flags[9] = {cpu.CF, cpu.PF, cpu.AF, cpu.ZF, cpu.SF, cpu.TF, cpu.IF, cpu.DF, cpu.OF};
    std::copy(std::begin(flags), std::end(flags), r.flags);
    return r;
}

std::string changed_registers(const TracedRegisters& a, const TracedRegisters& b)
{
    std::string out;
    char part[24];
    const auto add = [&](const char* text) {
        if (!out.empty())
            out += ' ';
        out += text;
    };
    for (unsigned n = 0; n < 8; ++n) {
        if (a.general[n] == b.general[n])
            continue;
        // The upper half alone chooses the form: 0000FFFF to 00010000 gives EAX=00010000, while
        // 00010001 to 00010002 gives AX=0002.
        if ((a.general[n] >> 16) != (b.general[n] >> 16))
            std::snprintf(part, sizeof part, "E%s=%08X", word_register_names[n], static_cast<unsigned>(b.general[n]));
        else
            std::snprintf(part, sizeof part, "%s=%04X", word_register_names[n], static_cast<unsigned>(b.general[n] & 0xFFFF));
        add(part);
    }
    for (unsigned n = 0; n < 6; ++n)
        if (a.segments[n] != b.segments[n]) {
            std::snprintf(part, sizeof part, "%s=%04X", SEGMENT_NAMES[n], static_cast<unsigned>(b.segments[n]));
            add(part);
        }
    // Flags compare as zero or not zero, so two different non-zero bytes count as no change.
    for (unsigned n = 0; n < 9; ++n)
        if ((a.flags[n] != 0) != (b.flags[n] != 0)) {
            std::snprintf(part, sizeof part, "%s=%d", FLAG_NAMES[n], b.flags[n] != 0 ? 1 : 0);
            add(part);
        }
    return out;
}
