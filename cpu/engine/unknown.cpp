#include "cpu/engine/unknown.h"

#include <cstdio>

#include "cpu/engine/run_flags.h"
#include "cpu/engine/screen_requests.h"

void stop_emulation(const char* message)
{
    if (run_active == 1)
        request_text_mode();
    std::fputs(message, stdout);
    last_stop_message = message;
    messages_on = 1;
    run_active = 0;
}

void unknown_instruction() { stop_emulation("Instruction INCONNUE\n"); }

void division_by_zero() { stop_emulation("Division par zero\n"); }
