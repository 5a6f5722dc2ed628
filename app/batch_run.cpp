#include "app/batch_run.h"

#include "app/hotkeys.h"
#include "app/program_values.h"
#include "app/sound_output.h"

void write_batch_results()
{
    if (batch_instructions == 0)
        return;
    take_screenshot();
    save_guest_snapshot();
    write_sound_file();
}
