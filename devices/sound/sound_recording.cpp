/*
 * Appends batches of frames; once one frame is stored, later silence is stored too.
 */
#include "devices/sound/sound_recording.h"

void SoundRecording::take(const StereoFrame* frames, std::size_t n)
{
    std::size_t i = 0;
    if (frames_.empty())
        while (i < n && frames[i] == StereoFrame{})
            ++i;
    // Must come before the insert, which can make frames_ non-empty.
    leading_silence_ += frames_.empty() ? i : 0;
    frames_.insert(frames_.end(), frames + i, frames + n);
}
