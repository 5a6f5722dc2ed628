/*
 * Saves the debugger's stops and switches them off on construction, then sets them again on
 * destruction.
 */
#include "debugger/stops_aside.h"

#include "cpu/engine/runaway.h"
#include "debugger/instruction_stops.h"

StopsAside::StopsAside()
    : breakpoints_(breakpoints()), watches_(watches()), read_watches_(read_watches()),
      runaway_detector_(runaway_detector_on)
{
    clear_breakpoints();
    clear_watches();
    instruction_stops_suspended = true;
    runaway_detector_on = false;
}

StopsAside::~StopsAside()
{
    // Toggling sets a breakpoint only where none is, so this counts on the list still being empty.
    for (const std::uint32_t linear : breakpoints_)
        toggle_breakpoint(linear);
    for (const WriteWatch& watch : watches_)
        add_watch(watch);
    for (const WriteWatch& watch : read_watches_)
        add_read_watch(watch);
    instruction_stops_suspended = false;
    runaway_detector_on = runaway_detector_;
}
