// The snapshot state of the PC's devices, each in one fixed order (device_state.h). The
// board's adds the VGA status read's time after its devices; a device added to the board
// adds its own save and load here and in PcBoard's.
#include "devices/device_state.h"

#include "devices/keyboard_controller.h"
#include "devices/pc_board.h"
#include "devices/pic.h"
#include "devices/pit.h"
#include "devices/system_control_port.h"

namespace {

// The keyboard controller's queue holds what the host typed: a handful of bytes.
constexpr std::uint64_t LONGEST_KEY_QUEUE = 4096;

// Unsigned addition wraps modulo 2^64, so a negative shift subtracts: tick 1000 with shift -300
// gives 700.
std::uint64_t shifted(std::uint64_t tick, std::int64_t shift) { return tick + static_cast<std::uint64_t>(shift); }

}  // namespace

// An absent optional is still written, as a false flag followed by zeros. Each channel therefore
// takes 44 bytes whatever its state, 132 for the three, and load can read at fixed places.
void Pit::save(StateWriter& out) const
{
    for (const Channel& c : channels_) {
        out.put(c.control, 1);
        out.flag(c.counting);
        out.put(c.run.start, 8);
        out.put(c.run.reload, 4);
        out.flag(c.next.has_value());
        out.put(c.next ? c.next->start : 0, 8);
        out.put(c.next ? c.next->reload : 0, 4);
        out.flag(c.write_high);
        out.put(c.low_written, 1);
        out.flag(c.read_high);
        out.flag(c.latched_count.has_value());
        out.put(c.latched_count.value_or(0), 2);
        out.flag(c.latched_count_high);
        out.flag(c.latched_status.has_value());
        out.put(c.latched_status.value_or(0), 1);
        out.put(c.edges_taken_through, 8);
    }
}

// The channels are built in a local array and copied over the live ones at the end, so a refused
// state leaves this timer as it was. The shift applies to the three tick fields (both run starts
// and edges_taken_through); reloads and latches are not times and stay as saved.
bool Pit::load(StateReader& in, std::int64_t shift)
{
    std::array<Channel, 3> read{};
    for (Channel& c : read) {
        c.control = static_cast<std::uint8_t>(in.get(1));
        c.counting = in.flag();
        c.run.start = shifted(in.get(8), shift);
        c.run.reload = static_cast<std::uint32_t>(in.get(4));
        const bool has_next = in.flag();
        // Both values are read even when the flag is false, or the fields after them would be read
        // from the wrong bytes. The braces matter too: they guarantee that the 8-byte start is
        // read before the 4-byte reload.
        const Run next{shifted(in.get(8), shift), static_cast<std::uint32_t>(in.get(4))};
        if (has_next)
            c.next = next;
        c.write_high = in.flag();
        c.low_written = static_cast<std::uint8_t>(in.get(1));
        c.read_high = in.flag();
        const bool has_count = in.flag();
        const auto count = static_cast<std::uint16_t>(in.get(2));
        if (has_count)
            c.latched_count = count;
        c.latched_count_high = in.flag();
        const bool has_status = in.flag();
        const auto status = static_cast<std::uint8_t>(in.get(1));
        if (has_status)
            c.latched_status = status;
        c.edges_taken_through = shifted(in.get(8), shift);
        // A reload lies between 1 and 0x10000. Since a read past the end gives 0, a state cut
        // short before a reload is refused here already; the check after the loop catches one cut
        // later.
        if (c.run.reload == 0 || c.run.reload > 0x10000 || (c.next && (c.next->reload == 0 || c.next->reload > 0x10000)))
            return false;
    }
    if (in.failed())
        return false;
    channels_ = read;
    return true;
}

void Pic::save(StateWriter& out) const
{
    out.put(irr_, 1);
    out.put(isr_, 1);
    out.put(imr_, 1);
    out.put(vector_base_, 1);
    out.flag(read_isr_);
    out.flag(auto_eoi_);
    out.put(static_cast<std::uint8_t>(next_icw_), 1);
    out.flag(expect_icw3_);
    out.flag(expect_icw4_);
}

// Nothing in this state is a time, so the shift goes unused.
bool Pic::load(StateReader& in, std::int64_t)
{
    Pic read;
    read.irr_ = static_cast<std::uint8_t>(in.get(1));
    read.isr_ = static_cast<std::uint8_t>(in.get(1));
    read.imr_ = static_cast<std::uint8_t>(in.get(1));
    read.vector_base_ = static_cast<std::uint8_t>(in.get(1));
    read.read_isr_ = in.flag();
    read.auto_eoi_ = in.flag();
    read.next_icw_ = static_cast<int>(in.get(1));
    read.expect_icw3_ = in.flag();
    read.expect_icw4_ = in.flag();
    // next_icw_ comes from one unsigned byte and cannot be negative, so the upper bound is enough
    // to keep it within 0 to 4.
    if (in.failed() || read.next_icw_ > 4)
        return false;
    *this = read;
    return true;
}

void KeyboardController::save(StateWriter& out) const
{
    out.put(data_, 1);
    out.flag(output_full_);
    // The length goes ahead of the codes because the queue is the one part of the board's state
    // whose size varies.
    out.put(waiting_.size(), 4);
    for (std::uint8_t code : waiting_)
        out.put(code, 1);
}

bool KeyboardController::load(StateReader& in, std::int64_t)
{
    KeyboardController read;
    read.data_ = static_cast<std::uint8_t>(in.get(1));
    read.output_full_ = in.flag();
    const std::uint64_t waiting = in.get(4);
    // The length is checked before the loop, since a damaged one could ask for up to four billion
    // entries. Reads past the end would not stop the loop: they just give zeros.
    if (waiting > LONGEST_KEY_QUEUE)
        return false;
    for (std::uint64_t k = 0; k < waiting; ++k)
        read.waiting_.push_back(static_cast<std::uint8_t>(in.get(1)));
    if (in.failed())
        return false;
    *this = std::move(read);
    return true;
}

void SystemControlPort::save(StateWriter& out) const { out.put(speaker_bits_, 1); }

bool SystemControlPort::load(StateReader& in, std::int64_t)
{
    const auto bits = static_cast<std::uint8_t>(in.get(1));
    // Two bits are kept, so a value above 3 cannot have come from save.
    if (in.failed() || bits > 3)
        return false;
    speaker_bits_ = bits;
    return true;
}

// No tag or length separates the devices, so load must take them in exactly this order.
void PcBoard::save(StateWriter& out) const
{
    pit_.save(out);
    pic_.save(out);
    keyboard_.save(out);
    port_b_.save(out);
}

// Into copies first: a state that does not read back whole changes no device.
bool PcBoard::load(StateReader& in, std::int64_t shift)
{
    Pit pit;
    Pic pic;
    KeyboardController keyboard;
    SystemControlPort port_b;
    // The && chain reads from left to right, which keeps the order of save, and stops at the first
    // device that refuses its bytes.
    if (!pit.load(in, shift) || !pic.load(in, shift) || !keyboard.load(in, shift) || !port_b.load(in, shift))
        return false;
    if (in.failed())
        return false;
    pit_ = pit;
    pic_ = pic;
    keyboard_ = std::move(keyboard);
    port_b_ = port_b;
    return true;
}
