/*
 * Builds the console's texts about breakpoints, watches and watch stops. Linear addresses are
 * wrapped and written with five digits in one place, and the lists add the segment:offset form
 * when the given segment reaches the byte. The functions return finished strings for the caller to
 * print, except print_watch_stop, which writes to standard output itself.
 */
#include "debugger/debug_point_texts.h"

#include <cstdio>

#include "debugger/disasm/instruction_text.h"
#include "debugger/disasm/x86_text.h"
#include "cpu/engine/memory.h"

namespace {

std::string segmented(std::uint16_t segment, std::uint16_t offset)
{
    return hex_digits(segment, 4) + ":" + hex_digits(offset, 4);
}

std::string linear_text(std::uint32_t linear) { return hex_digits(wrap_address(linear), 5); }

}  // namespace

std::string linear_with_offset(std::uint32_t linear, std::uint16_t segment)
{
    // Addresses wrap at 1 MB, so FFFF:0010 reaches linear 0.
    const std::uint32_t offset = wrap_address(linear - (std::uint32_t{segment} << 4));
    // This also catches addresses below the segment's base: 00400 with segment 1586 gives 00400 -
    // 15860, which wraps to EABA0 and is too large for an offset.
    if (offset > 0xFFFF)
        return linear_text(linear);
    return linear_text(linear) + " (" + segmented(segment, static_cast<std::uint16_t>(offset)) + ")";
}

std::string breakpoint_list_text(std::uint16_t code_segment)
{
    if (breakpoints().empty())
        return "Aucun point d'arret\n";
    std::string text = "Points d'arret :\n";
    for (std::uint32_t linear : breakpoints())
        text += "  " + linear_with_offset(linear, code_segment) + "\n";
    return text;
}

std::string watch_range_text(const WriteWatch& watch, std::uint16_t segment)
{
    // The last byte is wrapped like the first: a watch of 10 hex bytes from FFFF8 ends at 100007,
    // shown as 00007.
    return linear_with_offset(watch.linear, segment) + " a " + linear_text(watch.linear + watch.length - 1);
}

std::string watch_list_text(std::uint16_t data_segment)
{
    if (watches().empty() && read_watches().empty())
        return "Aucune surveillance\n";
    std::string text;
    // An empty list drops its title as well, so with watches on reads alone only their section
    // appears.
    const auto list = [&](const char* title, const std::vector<WriteWatch>& list) {
        if (list.empty())
            return;
        text += title;
        for (const WriteWatch& watch : list)
            text += "  " + watch_range_text(watch, data_segment) + "\n";
    };
    list("Ecritures surveillees :\n", watches());
    list("Lectures surveillees :\n", read_watches());
    return text;
}

namespace {

std::string watch_text(std::uint32_t linear, std::uint8_t old_value, std::uint8_t new_value, const std::string& by)
{
    return "Ecriture surveillee en " + linear_text(linear) + " : " + hex_digits(old_value, 2) + " -> " +
           hex_digits(new_value, 2) + " par " + by + "\n";
}

}  // namespace

// Gives the wording watch_hit_message uses for a write, from a plain CS:IP instead of a WatchHit.
std::string watch_stop_message(std::uint32_t linear, std::uint8_t old_value, std::uint8_t new_value,
                               std::uint16_t cs, std::uint16_t ip)
{
    return watch_text(linear, old_value, new_value, segmented(cs, ip));
}

std::string watch_writer_text(const WatchHit& hit)
{
    // The instruction's address is shown only when no service is recorded; otherwise the service's
    // name takes its place.
    return hit.service == NO_SERVICE ? segmented(hit.by.cs, hit.by.ip) : service_name(hit.service);
}

std::string watch_hit_message(const WatchHit& hit)
{
    // A read leaves the byte unchanged, so one value is enough. It is taken from old_value, and
    // new_value plays no part.
    if (hit.read)
        return "Lecture surveillee en " + linear_text(hit.linear) + " : " + hex_digits(hit.old_value, 2) + " par " +
               watch_writer_text(hit) + "\n";
    return watch_text(hit.linear, hit.old_value, hit.new_value, watch_writer_text(hit));
}

void print_watch_stop(std::uint32_t linear, std::uint8_t old_value, std::uint8_t new_value,
                      std::uint16_t cs, std::uint16_t ip)
{
    std::fputs(watch_stop_message(linear, old_value, new_value, cs, ip).c_str(), stdout);
}
