/*
 * Answers who last wrote a byte or a DAC entry, by printing logged writes with the instruction
 * behind them. who_command turns an address into a followed place and hands it to list_or_replay,
 * which either prints at once or requests a run from the start to the present count. In the second
 * case the places wait in listed_after_replay until list_writes_after_replay prints them, once
 * that run has filled the log.
 */
#include "debugger/who_wrote.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "cpu/engine/machine_kind.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/run_stats.h"
#include "cpu/engine/write_log.h"
#include "debugger/console_reads.h"
#include "debugger/debug_point_texts.h"
#include "debugger/disasm/listing.h"
#include "debugger/run_commands.h"
#include "debugger/time_travel.h"

// The listing's text starts with a marker column, dropped by substr(1), and brings its own line
// ending, so none is added here.
std::string write_line(const LoggedWrite& write, const char* what)
{
    char head[112];
    const std::string named = what != nullptr ? std::string(what) + " " : std::string();
    if (machine_kind == MachineKind::pc)
        std::snprintf(head, sizeof head, "  instruction %llu, trame %llu : %s%02X -> %02X par ",
                      static_cast<unsigned long long>(write.instruction), static_cast<unsigned long long>(write.frame),
                      named.c_str(), static_cast<unsigned>(write.old_value), static_cast<unsigned>(write.new_value));
    else
        std::snprintf(head, sizeof head, "  instruction %llu : %s%02X -> %02X par ",
                      static_cast<unsigned long long>(write.instruction), named.c_str(),
                      static_cast<unsigned>(write.old_value), static_cast<unsigned>(write.new_value));
    return head + list_one(write.by.cs, write.by.ip, false).text.substr(1);
}

namespace {

constexpr const char* COMPONENT_NAMES[3] = {"rouge", "vert", "bleu"};

std::vector<FollowedPlace> listed_after_replay;

}  // namespace

void list_place_writes(const FollowedPlace& place)
{
    // The log is asked at listing time, so a place kept across a replay shows the writes that the
    // replay noted.
    const std::vector<LoggedWrite> writes = place.writes();
    if (writes.empty()) {
        std::printf("Aucune ecriture de %s depuis qu'elle est suivie\n", place.where.c_str());
        return;
    }
    std::printf("Dernieres ecritures de %s :\n", place.where.c_str());
    for (const LoggedWrite& write : writes)
        std::fputs(write_line(write, place.dac_entry ? COMPONENT_NAMES[write.component % 3] : nullptr).c_str(),
                   stdout);
}

bool list_writes_after_replay()
{
    // An empty list means no replay was asked for, and the caller learns it from false.
    if (listed_after_replay.empty())
        return false;
    for (const FollowedPlace& place : listed_after_replay)
        list_place_writes(place);
    listed_after_replay.clear();
    return true;
}

void list_or_replay(const std::vector<FollowedPlace>& places, const std::vector<bool>& is_new)
{
    const bool any_new = std::find(is_new.begin(), is_new.end(), true) != is_new.end();
    if (any_new && can_replay() && instruction_count != 0) {
        for (std::size_t k = 0; k < places.size(); ++k)
            if (is_new[k])
                std::printf("Ecritures de %s suivies depuis le debut : la machine est rejouee\n",
                            places[k].where.c_str());
        RunRequest request{RunKind::back};
        // Going back to the present count leaves the machine where it stands: at instruction 500,
        // it runs again from 0 to 500, this time noting writes.
        request.back_to = instruction_count;
        request.note_writes = true;
        request_run(request);
        listed_after_replay = places;
        return;
    }
    for (std::size_t k = 0; k < places.size(); ++k) {
        if (is_new[k])
            std::printf("Ecritures de %s suivies a partir de maintenant\n", places[k].where.c_str());
        else
            list_place_writes(places[k]);
    }
}

void who_command()
{
    std::fputs("Adresse a suivre : ", stdout);
    GuestAddress address{};
    if (!read_address_or_report(cpu.DS, address))
        return;
    discard_rest_of_line();
    const std::uint32_t linear = linear_address(address.segment, address.offset);
    const std::string where = linear_with_offset(linear, address.segment);
    const bool is_new = follow_byte(linear);
    // The lambda holds its own copy of the address because it may be called after this command has
    // returned.
    list_or_replay({{where, [linear] { return writes_of(linear); }}}, {is_new});
}
