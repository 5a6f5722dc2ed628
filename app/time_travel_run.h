// Going back in time (debugger/time_travel.h): the PC started afresh and run, without its
// output, its stops or its pacing, to the instruction asked for.
#pragma once

#include <cstdint>

#include "app/session.h"
#include "debugger/run_request.h"

RunResult travel_back(Session& session, std::uint64_t target);
