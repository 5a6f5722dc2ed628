// The VGA of the PC (-x): 256 KB in four planes behind the sequencer and the graphics
// controller, the CRTC's beam in guest time, the attribute controller and the DAC (the
// one the subset machine has, vga_adapter.h). The picture is drawn line by line from the
// registers and the DAC as they stand when the beam reaches each line: every port write
// first brings the beam up to its time (advance), so a change lands on the next line; a
// read changes nothing drawn and leaves the beam where it is.
//
// Memory is kept with the four planes interleaved: plane p's byte at offset o is
// memory()[o * 4 + p]. CPU address X in the window reaches, with chain-4, plane X & 3 at
// offset X >> 2 (so mode 13h's bytes are memory()[X], in the CPU's order); with odd/even,
// plane X & 1 (or 3) at offset X >> 1; else the planes of the map mask at offset X. The
// CRTC then counts in those offsets, whatever its byte, word or doubleword mode: a row
// is twice the offset register on from the last.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "devices/vga/vga_frame.h"
#include "devices/vga/vga_registers.h"
#include "devices/vga/vga_scan.h"

constexpr std::uint32_t VGA_MEMORY_BYTES = 0x40000;

// How the CPU's window reaches the VGA. linear: chain-4 with nothing between the CPU and
// the planes, so that mode 13h's 64 KB at A0000 are memory()'s first 64 KB byte for byte
// (the engine stores there directly, and reads what it stored); otherwise every access
// in [base, base + size) goes through bus_read and bus_write.
struct VgaWindow {
    bool linear = false;
    std::uint32_t base = 0xA0000;
    std::uint32_t size = 0x10000;
    bool operator==(const VgaWindow&) const = default;
};

// Where a CPU write lands: the plane offset and the planes reached.
struct VgaWritePlace {
    std::uint32_t offset;
    std::uint8_t planes;
};

// The window the registers give the CPU.
VgaWindow vga_window_of(const VgaRegisters& r);
// The CPU's linear address that reaches plane `plane` at plane offset `offset` through
// that window (with the map mask letting it through), or none where the window does not
// reach it: with chain-4 only the first 16 KB of each plane are in reach.
std::optional<std::uint32_t> vga_window_address(const VgaRegisters& r, unsigned plane, std::uint32_t offset);

class Vga {
public:
    Vga();

    // Ports 3B4h/3B5h, 3BAh, 3C0h-3CFh, 3D4h/3D5h, 3DAh; handles() says which. now is
    // the guest tick of the access.
    static bool handles(std::uint16_t port);
    std::uint8_t io_read(std::uint16_t port, std::uint64_t now);
    void io_write(std::uint16_t port, std::uint8_t value, std::uint64_t now);

    // A CPU access at a linear address; false (nothing done) outside the window.
    bool bus_write(std::uint32_t linear, std::uint8_t value);
    std::optional<std::uint8_t> bus_read(std::uint32_t linear);

    VgaWindow window() const;
    // Where a CPU write at that linear address would land now; none outside the window.
    std::optional<VgaWritePlace> write_place_at(std::uint32_t linear) const;
    // Called whenever window() changes, so that the CPU's memory routing follows.
    void on_window_change(void (*listener)(Vga&)) { window_listener_ = listener; }

    // Draws the lines the beam has reached by now; a frame the beam finished is then
    // the shown one.
    void advance(std::uint64_t now);
    const VgaFrame& shown_frame() const { return shown_; }
    std::uint64_t frames_shown() const { return frames_shown_; }
    // The frame the beam is drawing, finished from the registers as they stand: the
    // lines drawn keep how they were drawn.
    VgaFrame finished_frame() const;
    // The frame drawn at once from the registers and memory as they stand (a snapshot
    // loaded, a mode just set, a test).
    void redraw_now();

    // Input status 1 at tick: bit 3 vertical retrace, bit 0 display disabled.
    std::uint8_t input_status(std::uint64_t tick) const;

    // Where the beam is at tick, from the registers as they stand: the frame, counted
    // from the machine's start (a frame begins with its first displayed line), and the
    // line in it (the displayed lines first).
    struct BeamPlace {
        std::uint64_t frame;
        std::uint32_t line;
    };
    BeamPlace beam_at(std::uint64_t tick) const;
    // The first tick after `after` at which a vertical retrace begins, from the
    // registers as they stand, and the frame it belongs to. A retrace placed beyond the
    // frame's last line never comes: the start of the next frame stands for it.
    struct Retrace {
        std::uint64_t tick;
        std::uint64_t frame;
    };
    Retrace next_retrace(std::uint64_t after) const;

    VgaRegisters& registers() { return regs_; }
    const VgaRegisters& registers() const { return regs_; }
    std::array<std::uint8_t, VGA_MEMORY_BYTES>& memory() { return memory_; }
    const std::array<std::uint8_t, VGA_MEMORY_BYTES>& memory() const { return memory_; }

    // The beam's frame origin and the number of the frame that begins there, for
    // snapshots.
    std::uint64_t frame_start_dot() const { return frame_start_dot_; }
    void set_frame_start_dot(std::uint64_t dot) { frame_start_dot_ = dot; }
    std::uint64_t frame_number() const { return frame_number_; }
    void set_frame_number(std::uint64_t frame) { frame_number_ = frame; }

    // After registers() or memory() were changed from outside (the BIOS, a snapshot).
    void registers_changed();

private:
    void write_register(std::uint16_t port, std::uint8_t value);
    std::uint8_t read_register(std::uint16_t port);
    void write_planes(std::uint32_t offset, std::uint8_t planes, std::uint8_t value);
    std::uint8_t read_planes(std::uint32_t offset, std::uint8_t plane);
    void begin_frame();
    void draw_line(int line);
    std::uint64_t dot_hz() const;
    std::uint64_t dot_at(std::uint64_t tick) const;

    VgaRegisters regs_{};
    std::array<std::uint8_t, VGA_MEMORY_BYTES> memory_{};
    VgaWindow window_{};
    void (*window_listener_)(Vga&) = nullptr;

    // The beam: the absolute dot (at the current dot clock) where the frame began, and
    // the next line to draw in it.
    std::uint64_t frame_start_dot_ = 0;
    int next_line_ = 0;
    std::uint64_t frame_number_ = 0;
    std::uint64_t frames_shown_ = 0;
    bool clock_28_ = false;

    // The frame being drawn, and what the line counter holds between lines.
    VgaFrame drawing_{};
    VgaFrame shown_{};
    LineCounter counter_{};
    std::uint64_t table_generation_ = 0;
    bool table_blank_ = false;
    std::vector<std::uint8_t> line_buffer_;
};

// The VGA of the running PC (-x), or none.
inline Vga* pc_vga = nullptr;
