// Chooses the backend at start: the window when a display is there and SDL starts,
// the terminal when standard input and output are terminals, headless otherwise.
#pragma once

#include <memory>

#include "host/backend.h"

std::unique_ptr<Backend> choose_backend(const char* guest_name);
