#include "app/batch_run.h"

#include "app/hotkeys.h"
#include "app/program_values.h"

void write_batch_results()
{
    if (batch_instructions == 0)
        return;
    take_screenshot();
    save_guest_snapshot();
}
