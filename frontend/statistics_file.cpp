/*
 * Writes one line per opcode with its execution count to debug.txt. The file is opened ahead of
 * time and held in a static pointer until the counts are written.
 */
#include "frontend/statistics_file.h"

#include "frontend/disasm/disasm_tables.h"
#include "machine/run_stats.h"

namespace {

std::FILE* stats_file = nullptr;

}  // namespace

void open_statistics_file()
{
    stats_file = std::fopen("debug.txt", "wb");
    // The pointer stays null after a failure, which turns the later write into a no-op.
    if (stats_file == nullptr)
        std::fputs("ERREUR : impossible de creer debug.txt\n", stderr);
}

void write_statistics(std::FILE* file)
{
    for (int k = 0; k < 256; ++k)
        std::fprintf(file, "%d (%s) = %llu\n", k, opcode_templates[k],
                     static_cast<unsigned long long>(opcode_counts[k]));
}

void write_statistics_file()
{
    if (stats_file == nullptr)
        return;
    write_statistics(stats_file);
    std::fclose(stats_file);
    // Makes a second call return early instead of using a closed file.
    stats_file = nullptr;
}
