/*
 * Returns at once in an ordinary session; otherwise writes picture, snapshot and sound, in that
 * order.
 */
#include "app/batch_run.h"

#include "app/hotkeys.h"
#include "app/sound_output.h"

void write_batch_results(const Session& session)
{
    if (!session.is_batch())
        return;
    write_screenshot_file(session);
    save_snapshot_file(session);
    write_sound_file();
}
