#include "debugger/trace_file.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "cpu/engine/cpu_state.h"
#include "cpu/engine/debug_points.h"
#include "cpu/engine/execute.h"
#include "cpu/engine/run_stats.h"
#include "debugger/console_reads.h"
#include "debugger/disasm/listing.h"
#include "debugger/instruction_stops.h"
#include "debugger/register_changes.h"
#include "debugger/run_commands.h"
#include "debugger/stops_aside.h"
#include "debugger/time_travel.h"

namespace {

std::FILE* file = nullptr;
bool writing = false;
std::string file_name;
std::uint64_t lines_written = 0;
// "tfb": the instructions to run forward once the machine is back.
std::uint32_t forward_after_back = 0;

// "tfb"'s run forward goes through instructions already run to the present: the
// debugger's stops are put aside, as a run back in time does, so that it ends where the
// machine was.
std::optional<StopsAside> stops_aside;

void put_stops_aside() { stops_aside.emplace(); }

void put_stops_back() { stops_aside.reset(); }

// The machine before the step, and where the last step (or the run's start) left CS:IP.
TracedRegisters before{};
std::string before_line;
std::uint64_t count_before = 0;
std::uint16_t after_cs = 0, after_ip = 0;

// The width the listing's part of a line is padded to, so that the changes line up.
constexpr std::size_t LISTING_COLUMN = 56;

void write_line(const std::string& line)
{
    std::fputs(line.c_str(), file);
    std::fputc('\n', file);
}

}  // namespace

namespace {

// The name the user gives, then the count: both are asked before either is refused, so
// that a count typed after a refused name is never taken for a command. An existing file
// is never replaced. Nothing when there is nothing to write (reported).
struct TraceAsked {
    std::string name;
    std::uint32_t count;
};

std::optional<TraceAsked> ask_trace()
{
    std::fputs("Fichier de trace : ", stdout);
    std::string name;
    read_line_or_end(name);
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t\r") + 1);
    const std::optional<std::uint32_t> count = read_instruction_count();
    if (name.empty()) {
        std::fputs("Pas de nom de fichier : rien n'est ecrit\n", stdout);
        return std::nullopt;
    }
    std::error_code error;
    if (std::filesystem::exists(name, error) || error) {
        std::printf("Le fichier %s existe deja : il n'est pas remplace, rien n'est ecrit\n", name.c_str());
        return std::nullopt;
    }
    if (!count)
        return std::nullopt;
    return TraceAsked{name, *count};
}

bool create_trace_file(const std::string& name)
{
    // "x": the file is made here, never over one that appeared since.
    file = std::fopen(name.c_str(), "wx");
    if (file == nullptr) {
        std::printf("Impossible de creer le fichier %s : rien n'est ecrit\n", name.c_str());
        return false;
    }
    file_name = name;
    lines_written = 0;
    return true;
}

// An interrupt taken before the first instruction is a line too.
void run_forward_traced(std::uint32_t count)
{
    writing = true;
    after_cs = cpu.CS;
    after_ip = cpu.IP;
    RunRequest request{RunKind::count};
    request.count = count;
    request_run(request);
}

}  // namespace

void trace_file_command()
{
    const std::optional<TraceAsked> asked = ask_trace();
    if (asked && create_trace_file(asked->name))
        run_forward_traced(asked->count);
}

void trace_file_back_command()
{
    const std::optional<TraceAsked> asked = ask_trace();
    if (!asked)
        return;
    const std::string& name = asked->name;
    const std::optional<std::uint32_t> count = asked->count;
    if (!can_replay()) {
        std::fputs("Trace du passe impossible : seulement quand le retour en arriere l'est (-x, machine "
                   "inchangee hors du programme)\n",
                   stdout);
        return;
    }
    if (*count > instruction_count) {
        std::printf("Trace du passe impossible : %llu instruction(s) executee(s) seulement\n",
                    static_cast<unsigned long long>(instruction_count));
        return;
    }
    if (instruction_count - *count < history_begins_at) {
        std::printf("Trace du passe impossible : l'historique commence a l'instruction %llu\n",
                    static_cast<unsigned long long>(history_begins_at));
        return;
    }
    if (!create_trace_file(name))
        return;
    forward_after_back = *count;
    RunRequest request{RunKind::back};
    request.back_to = instruction_count - *count;
    request_run(request);
}

bool trace_file_open() { return writing; }

void trace_before_step()
{
    if (cpu.CS != after_cs || cpu.IP != after_ip) {
        char line[48];
        std::snprintf(line, sizeof line, "interruption vers %04X:%04X", static_cast<unsigned>(cpu.CS),
                      static_cast<unsigned>(cpu.IP));
        write_line(line);
    }
    before = traced_registers();
    before_line = list_one(cpu.CS, cpu.IP, false).text;
    before_line.erase(0, 1);  // the marker
    if (!before_line.empty() && before_line.back() == '\n')
        before_line.pop_back();
    sync_engine_counts();
    count_before = instruction_count;
}

void trace_after_step()
{
    sync_engine_counts();
    after_cs = cpu.CS;
    after_ip = cpu.IP;
    if (instruction_count == count_before)
        return;
    std::string line = std::to_string(instruction_count) + ' ' + before_line;
    const std::string changes = changed_registers(before, traced_registers());
    if (!changes.empty()) {
        line.resize(std::max(line.size() + 2, LISTING_COLUMN), ' ');
        line += changes;
    }
    write_line(line);
    ++lines_written;
}

bool trace_file_goes_on(RunResult stop)
{
    if (file == nullptr)
        return false;
    if (forward_after_back != 0 && stop == RunResult::went_back) {
        put_stops_aside();
        run_forward_traced(forward_after_back);
        forward_after_back = 0;
        return true;
    }
    put_stops_back();
    forward_after_back = 0;
    writing = false;
    const bool written = std::fclose(file) == 0;
    file = nullptr;
    if (!written)
        std::printf("Erreur d'ecriture dans %s\n", file_name.c_str());
    std::printf("Trace : %llu instructions ecrites dans %s\n", static_cast<unsigned long long>(lines_written),
                file_name.c_str());
    return false;
}
