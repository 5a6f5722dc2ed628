// The debugger's stops put aside while the machine runs through instructions it has run
// before (going back in time, "tfb"'s run forward), so that such a run ends where it is
// meant to: the breakpoints, the watches on writes and reads, the console's stops
// (instruction_stops.h) and the runaway detector. They come back when the value goes.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "cpu/engine/debug_points.h"

class StopsAside {
public:
    StopsAside();
    ~StopsAside();
    StopsAside(const StopsAside&) = delete;
    StopsAside& operator=(const StopsAside&) = delete;

private:
    std::set<std::uint32_t> breakpoints_;
    std::vector<WriteWatch> watches_;
    std::vector<WriteWatch> read_watches_;
    bool runaway_detector_;
};
