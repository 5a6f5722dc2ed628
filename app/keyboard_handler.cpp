#include "app/keyboard_handler.h"

#include "cpu/engine/run_flags.h"
#include "devices/ports.h"
#include "devices/set_one_keys.h"

namespace {

void drop_up_latches()
{
    for (const Hotkey& hotkey : HOTKEYS)
        if (key_down[hotkey.key] == 0)
            *hotkey.latch = 0;
}

}  // namespace

// The BIOS keyboard buffer, the acknowledge on port 0x61 and the end of interrupt belong
// to PC hardware that the virtual PC does not have; the key table is all that is kept.
void keyboard_handler()
{
    disable_interrupts();
    const std::uint8_t code = io_read_byte(0x60);
    const std::uint8_t key = code & 0x7F;
    // The extended keys' prefix has bit 7 set, but it announces a key rather than
    // releasing one: it counts as a press of key 0x60, which is therefore never released.
    if ((code & set_one::break_bit) == 0 || code == set_one::extended_prefix) {
        key_down[key] = 1;
        stop_request = key_down[set_one::escape];
    } else {
        key_down[key] = 0;
        // Every latch whose key is up drops, not only the released key's: a hotkey held
        // while others come and go keeps its latch.
        drop_up_latches();
    }
    enable_interrupts();
}

void start_with_keys_up()
{
    disable_interrupts();
    for (volatile std::uint8_t& down : key_down)
        down = 0;
    drop_up_latches();
    enable_interrupts();
}

void drop_latches_of_keys_up()
{
    disable_interrupts();
    drop_up_latches();
    enable_interrupts();
}

void install_keyboard_handler()
{
    disable_interrupts();
    saved_keyboard_vector = get_keyboard_vector();
    set_keyboard_vector(keyboard_handler);
    enable_interrupts();
}

void restore_keyboard_handler()
{
    disable_interrupts();
    set_keyboard_vector(saved_keyboard_vector);
    enable_interrupts();
}
