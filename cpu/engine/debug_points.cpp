/*
 * Holds the breakpoints in a set and the write and read watches in two lists. Each change bumps
 * debug_points_generation; at its next entry run_engine sees the new number, marks the watched
 * bytes again and drops its decoded blocks, which were split at the old breakpoints.
 */
#include "cpu/engine/debug_points.h"

#include <algorithm>

namespace {

std::set<std::uint32_t> breakpoint_set;
std::vector<WriteWatch> watch_list;
std::vector<WriteWatch> read_watch_list;

// Takes away only the earliest added watch when several start at linear; when none does, the
// generation stays, so no decoded code is dropped.
std::optional<WriteWatch> remove_starting_at(std::vector<WriteWatch>& list, std::uint32_t linear)
{
    const auto found = std::find_if(list.begin(), list.end(), [linear](const WriteWatch& w) { return w.linear == linear; });
    if (found == list.end())
        return std::nullopt;
    // Copied first, because erase invalidates the iterator.
    const WriteWatch removed = *found;
    list.erase(found);
    ++debug_points_generation;
    return removed;
}

}  // namespace

bool toggle_breakpoint(std::uint32_t linear)
{
    ++debug_points_generation;
    // The erase doubles as the test: it returns 0 when the address was not set, and only then is
    // it inserted.
    if (breakpoint_set.erase(linear) != 0)
        return false;
    breakpoint_set.insert(linear);
    return true;
}

bool is_breakpoint(std::uint32_t linear) { return breakpoint_set.contains(linear); }

const std::set<std::uint32_t>& breakpoints() { return breakpoint_set; }

void clear_breakpoints()
{
    ++debug_points_generation;
    breakpoint_set.clear();
}

// The console refuses lengths outside 1..0x10000 before they get here.
void add_watch(WriteWatch watch)
{
    ++debug_points_generation;
    watch_list.push_back(watch);
}

const std::vector<WriteWatch>& watches() { return watch_list; }

std::optional<WriteWatch> remove_watch_at(std::uint32_t linear) { return remove_starting_at(watch_list, linear); }

void add_read_watch(WriteWatch watch)
{
    ++debug_points_generation;
    read_watch_list.push_back(watch);
}

const std::vector<WriteWatch>& read_watches() { return read_watch_list; }

std::optional<WriteWatch> remove_read_watch_at(std::uint32_t linear)
{
    return remove_starting_at(read_watch_list, linear);
}

void clear_watches()
{
    ++debug_points_generation;
    watch_list.clear();
    read_watch_list.clear();
}
