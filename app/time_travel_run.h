// Going back in time (debugger/time_travel.h): the PC started afresh, put in the state of
// the newest checkpoint before the target (app/time_checkpoints.h), and run, without its
// output, its stops or its pacing, to the instruction asked for.
#pragma once

#include <cstdint>
#include <optional>

#include "app/session.h"
#include "debugger/run_request.h"

// The instructions the last going back ran again (from checkpoints, or the start).
inline std::uint64_t replayed_instructions = 0;

// With note_writes_of (places newly followed, target the present), their past writes are
// found on the way.
RunResult travel_back(Session& session, std::uint64_t target, const std::vector<std::uint32_t>& note_writes_of);

// "gb": back to the newest instruction before the present at which a forward run with
// the stops set now (breakpoints, watches, the console's stops, the runaway detector)
// stops, found between checkpoints from the present back; no_stop_before, the machine as
// it was, when none does; interrupted, the machine as it was, when Ctrl+C ends the search.
RunResult travel_to_last_stop(Session& session);
