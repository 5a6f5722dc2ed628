#include "platform/backends/backend_choice.h"

// Until the window and terminal backends exist, every start is headless.
std::unique_ptr<Backend> choose_backend(const char* /*guest_name*/) { return nullptr; }
