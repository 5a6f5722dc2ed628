// The VGA's beam in guest time, from the CRTC's timing registers and the dot clock that
// the miscellaneous output selects: where it is (input status 1), and the lines it has
// reached (advance), which are drawn as it reaches them.
#include "devices/vga/vga.h"

#include <algorithm>

#include "devices/guest_clock.h"

namespace {

constexpr std::uint64_t DOT_HZ_25 = 25175000;
constexpr std::uint64_t DOT_HZ_28 = 28322000;
constexpr std::uint8_t DISPLAY_DISABLED = 0x01;
constexpr std::uint8_t VERTICAL_RETRACE = 0x08;

struct Timing {
    std::uint64_t dots_per_line;
    std::uint64_t display_dots;
    std::uint64_t lines;
    std::uint64_t display_lines;
    std::uint64_t retrace_first;
    std::uint64_t retrace_lines;
    std::uint64_t dots_per_frame() const { return dots_per_line * lines; }
};

// Registers that make no sense (all zero before a mode is set) still give a beam that
// moves: at least one dot a line and one line a frame.
Timing timing_of(const VgaRegisters& r)
{
    const std::uint64_t dot_width = (r.eight_dot_cells() ? 8u : 9u) * (r.half_dot_clock() ? 2u : 1u);
    Timing t{};
    t.dots_per_line = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(r.horizontal_total()) * dot_width);
    t.display_dots = static_cast<std::uint64_t>(r.displayed_chars()) * dot_width;
    t.lines = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(r.vertical_total()));
    t.display_lines = std::min<std::uint64_t>(t.lines, static_cast<std::uint64_t>(r.displayed_lines()));
    t.retrace_first = static_cast<std::uint64_t>(r.retrace_start());
    // The retrace ends at the first line whose low four bits equal the end register's.
    const int length = (r.retrace_end_low() - r.retrace_start()) & 0x0F;
    t.retrace_lines = length == 0 ? 16 : static_cast<std::uint64_t>(length);
    return t;
}

}  // namespace

std::uint64_t Vga::dot_hz() const { return regs_.clock_28mhz() ? DOT_HZ_28 : DOT_HZ_25; }

std::uint64_t Vga::dot_at(std::uint64_t tick) const { return scale_down(tick, dot_hz(), PIT_HZ); }

std::uint8_t Vga::input_status(std::uint64_t tick) const
{
    const Timing t = timing_of(regs_);
    const std::uint64_t dot = dot_at(tick);
    const std::uint64_t in_frame = (dot >= frame_start_dot_ ? dot - frame_start_dot_ : 0) % t.dots_per_frame();
    const std::uint64_t line = in_frame / t.dots_per_line;
    std::uint8_t status = 0;
    if (line >= t.display_lines || in_frame % t.dots_per_line >= t.display_dots)
        status |= DISPLAY_DISABLED;
    if (line >= t.retrace_first && line < t.retrace_first + t.retrace_lines)
        status |= VERTICAL_RETRACE;
    return status;
}

Vga::BeamPlace Vga::beam_at(std::uint64_t tick) const
{
    const Timing t = timing_of(regs_);
    const std::uint64_t dot = dot_at(tick);
    const std::uint64_t since = dot >= frame_start_dot_ ? dot - frame_start_dot_ : 0;
    return {frame_number_ + since / t.dots_per_frame(),
            static_cast<std::uint32_t>(since % t.dots_per_frame() / t.dots_per_line)};
}

Vga::Retrace Vga::next_retrace(std::uint64_t after) const
{
    const Timing t = timing_of(regs_);
    const std::uint64_t frame = t.dots_per_frame();
    const std::uint64_t into = (t.retrace_first < t.lines ? t.retrace_first : 0) * t.dots_per_line;
    const std::uint64_t dot = dot_at(after);
    // The frames since the origin; before it (a new dot clock began a frame later than
    // `after`), the origin's own frame.
    std::uint64_t n = 0;
    if (dot >= frame_start_dot_) {
        const std::uint64_t since = dot - frame_start_dot_;
        n = since / frame;
        if (n * frame + into <= since)
            ++n;
    }
    // The first tick whose dot reaches the retrace's first dot.
    const std::uint64_t first_dot = frame_start_dot_ + n * frame + into;
    return {scale_up(first_dot, PIT_HZ, dot_hz()), frame_number_ + n};
}

void Vga::advance(std::uint64_t now)
{
    const Timing t = timing_of(regs_);
    const std::uint64_t dot = dot_at(now);
    if (dot < frame_start_dot_)
        return;
    const std::uint64_t frame = t.dots_per_frame();
    // Frames the host kept the guest from seeing are not drawn: the beam goes on from
    // the start of the last whole one.
    if (dot - frame_start_dot_ >= 2 * frame) {
        const std::uint64_t skipped = (dot - frame_start_dot_) / frame - 1;
        frame_start_dot_ += skipped * frame;
        frame_number_ += skipped;
        begin_frame();
    }
    while (true) {
        const std::uint64_t in_frame = dot - frame_start_dot_;
        const bool finished = in_frame >= frame;
        const int reached = finished ? static_cast<int>(t.display_lines)
                                     : static_cast<int>(std::min<std::uint64_t>(in_frame / t.dots_per_line + 1,
                                                                                t.display_lines));
        while (next_line_ < reached)
            draw_line(next_line_++);
        if (!finished)
            return;
        shown_ = drawing_;
        ++frames_shown_;
        ++frame_number_;
        frame_start_dot_ += frame;
        begin_frame();
    }
}

void Vga::redraw_now()
{
    begin_frame();
    const Timing t = timing_of(regs_);
    while (next_line_ < static_cast<int>(t.display_lines))
        draw_line(next_line_++);
    shown_ = drawing_;
    ++frames_shown_;
    begin_frame();
}

VgaFrame Vga::finished_frame() const
{
    Vga rest = *this;
    const Timing t = timing_of(regs_);
    while (rest.next_line_ < static_cast<int>(t.display_lines))
        rest.draw_line(rest.next_line_++);
    return rest.drawing_;
}
