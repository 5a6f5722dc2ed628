/*
 * Carries out the breakpoint and watch commands: ask, change the engine's lists, print what
 * changed. A typed segment:offset is made linear before it reaches those lists, and its segment is
 * kept only to show the result. Watches on writes and on reads go through the same dialogue, which
 * is handed the functions to call and the title to print.
 */
#include "debugger/debug_point_commands.h"

#include <cstdio>

#include "debugger/console_reads.h"
#include "debugger/debug_point_texts.h"
#include "debugger/instruction_stops.h"
#include "cpu/engine/debug_points.h"
#include "cpu/engine/machine_kind.h"
#include "cpu/engine/memory.h"

namespace {

// As many bytes as one segment holds. Written in hexadecimal it has five digits, hence the five
// allowed when the length is read.
constexpr std::uint32_t LARGEST_WATCH = 0x10000;

std::uint32_t linear_of(const GuestAddress& address) { return linear_address(address.segment, address.offset); }

}  // namespace

void toggle_breakpoint_command()
{
    std::fputs("Adresse du point d'arret : ", stdout);
    GuestAddress address{};
    if (!read_address_or_report(cpu.CS, address))
        return;
    // The address read stops right behind its last character, so the line end is still waiting and
    // would pass for an empty command.
    discard_rest_of_line();
    const std::uint32_t linear = linear_of(address);
    const bool now_set = toggle_breakpoint(linear);
    std::printf("Point d'arret %s en %s\n", now_set ? "pose" : "enleve",
                linear_with_offset(linear, address.segment).c_str());
}

void list_breakpoints_command()
{
    std::fputs(breakpoint_list_text(cpu.CS).c_str(), stdout);
    std::fputs(instruction_stop_list_text().c_str(), stdout);
}

void clear_breakpoints_command()
{
    clear_breakpoints();
    // The list command shows both kinds of stop, so clearing has to empty both.
    clear_instruction_stops();
    std::fputs("Points d'arret effaces\n", stdout);
}

namespace {

// Watches on writes ("w") and on reads ("wr"): asked for alike.
struct WatchKind {
    void (*add)(WriteWatch);
    // Gives back the watch it removed, so that its range can still be printed, or nothing when
    // none was removed.
    std::optional<WriteWatch> (*remove_at)(std::uint32_t);
    const char* set_text;
};

// The address and the length may be typed on one line.
void add_watch_asked(const WatchKind& kind)
{
    std::fputs("Adresse a surveiller : ", stdout);
    GuestAddress address{};
    if (!read_address_or_report(cpu.DS, address))
        return;
    // With -x the address a watch starts at (as "wl" lists it) takes that watch away.
    if (machine_kind == MachineKind::pc) {
        if (const std::optional<WriteWatch> removed = kind.remove_at(linear_of(address))) {
            discard_rest_of_line();
            std::printf("Surveillance enlevee en %s\n", watch_range_text(*removed, address.segment).c_str());
            return;
        }
    }
    std::fputs("Longueur : ", stdout);
    std::uint32_t length = 0;
    // The line was not discarded after the address, so "1586:0100 10" supplies the length 10 at
    // once. With the address alone on its line, the line end is skipped as white space and the
    // read waits.
    const bool read = read_number_or_end(5, length);
    discard_rest_of_line();
    // A length of 0 would put the last byte, start + length - 1, before the first.
    if (!read || length == 0 || length > LARGEST_WATCH) {
        std::fputs("Longueur invalide : de 1 a 10000 en hexadecimal\n", stdout);
        return;
    }
    const WriteWatch watch{linear_of(address), length};
    kind.add(watch);
    std::printf("%s en %s\n", kind.set_text, watch_range_text(watch, address.segment).c_str());
}

}  // namespace

void add_watch_command() { add_watch_asked({add_watch, remove_watch_at, "Ecritures surveillees"}); }

void add_read_watch_command()
{
    if (machine_kind != MachineKind::pc) {
        std::fputs("Pas de surveillance des lectures sans -x\n", stdout);
        return;
    }
    add_watch_asked({add_read_watch, remove_read_watch_at, "Lectures surveillees"});
}

void list_watches_command() { std::fputs(watch_list_text(cpu.DS).c_str(), stdout); }

void clear_watches_command()
{
    clear_watches();
    std::fputs("Surveillances effacees\n", stdout);
}
