#include "cpu/engine/unknown.h"

#include <cstdio>

#include "cpu/engine/machine_kind.h"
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

// Without -x the first unknown instruction of a session says that -x runs the whole PC:
// real intros soon meet one on the subset.
void unknown_instruction()
{
    stop_emulation("Instruction INCONNUE\n");
    if (machine_kind != MachineKind::pc && !pc_hint_given) {
        pc_hint_given = true;
        std::fputs("(avec -x, Zembo execute le PC entier : Pentium, x87, BIOS, DOS, VGA)\n", stdout);
    }
}

void division_by_zero() { stop_emulation("Division par zero\n"); }
