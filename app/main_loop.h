// The main loop: console steps, and the runs they ask for.
#pragma once

#include "app/session.h"
#include "debugger/run_request.h"

// Until the session ends; returns how it ended.
RunResult main_loop(Session& session);
