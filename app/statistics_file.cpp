/*
 * Holds one stream between opening and writing: opening empties the earlier file at once, the
 * counts are formatted only when writing is asked for, and a null stream makes that step do
 * nothing.
 */
#include "app/statistics_file.h"

#include <string>

#include "debugger/disasm/disasm_tables.h"
#include "debugger/disasm/x86_text.h"
#include "cpu/engine/machine_kind.h"
#include "cpu/engine/run_stats.h"

namespace {

std::FILE* stats_file = nullptr;

}  // namespace

void open_statistics_file()
{
    stats_file = std::fopen("debug.txt", "wb");
    if (stats_file == nullptr)
        std::fputs("ERREUR : impossible de creer debug.txt\n", stderr);
}

void write_statistics(std::FILE* file)
{
    // An int, since an 8-bit counter would wrap from 255 to 0 and never end the loop.
    for (int k = 0; k < 256; ++k) {
        // The PC counts the first byte after the prefixes and names it by its row.
        const std::string name = machine_kind == MachineKind::pc
            ? x86_statistics_name(static_cast<std::uint8_t>(k))
            : opcode_templates[k];
        std::fprintf(file, "%d (%s) = %llu\n", k, name.c_str(), static_cast<unsigned long long>(opcode_counts[k]));
    }
}

void write_statistics_file()
{
    if (stats_file == nullptr)
        return;
    write_statistics(stats_file);
    std::fclose(stats_file);
    // A second call then returns early instead of using a closed stream.
    stats_file = nullptr;
}
