/*
 * Keeps the BIOS variables directly in guest memory with no copy on the host side, so a guest that
 * reads or writes those addresses shares state with these functions. bda_initialise sets up the
 * keyboard ring before keys can pass through it: put writes at the tail, peek reads at the head,
 * and get is a peek that then moves the head on.
 */
#include "bios/bios_data_area.h"

#include "devices/guest_bytes.h"

namespace {

constexpr std::uint16_t BUFFER_FIRST = 0x1E;  // as offsets from segment 0x40
constexpr std::uint16_t BUFFER_END = 0x3E;
constexpr std::uint32_t BDA_BASE = 0x400;
constexpr std::uint16_t EQUIPMENT_WORD = 0x0022;  // bit 1 the x87, bits 4-5 = 10b colour 80 x 25

std::uint16_t next_slot(std::uint16_t slot)
{
    // Slots are two bytes: 0x3C gives 0x3E, the end, and so goes back to 0x1E.
    slot = static_cast<std::uint16_t>(slot + 2);
    return slot >= BUFFER_END ? BUFFER_FIRST : slot;
}

}  // namespace

void bda_initialise(std::uint8_t* memory)
{
    // Clearing comes first, since the stores below fill in only the fields that start as something
    // other than zero; the tick count and midnight flag stay 0 from here.
    for (std::uint32_t address = BDA_BASE; address < 0x500; ++address)
        memory[address] = 0;
    store_word(memory, bda::EQUIPMENT, EQUIPMENT_WORD);
    store_word(memory, bda::MEMORY_SIZE_KB, 640);
    store_word(memory, bda::KEYBOARD_HEAD, BUFFER_FIRST);
    store_word(memory, bda::KEYBOARD_TAIL, BUFFER_FIRST);
    store_word(memory, bda::KEYBOARD_BUFFER_START, BUFFER_FIRST);
    store_word(memory, bda::KEYBOARD_BUFFER_END, BUFFER_END);
    bda_set_video_mode(memory, {0x03, 80, 25, 16, 0x1000, 0x3D4});
}

std::uint32_t bda_tick_count(const std::uint8_t* memory) { return load_dword(memory, bda::TICK_COUNT); }

void bda_set_tick_count(std::uint8_t* memory, std::uint32_t ticks) { store_dword(memory, bda::TICK_COUNT, ticks); }

void bios_timer_tick(std::uint8_t* memory)
{
    std::uint32_t ticks = bda_tick_count(memory) + 1;
    // 0x1800AF is the last count of a day. Testing with >= also wraps a count that was set beyond
    // the day's end.
    if (ticks >= bda::TICKS_PER_DAY) {
        ticks = 0;
        memory[bda::MIDNIGHT_FLAG] = 1;
    }
    bda_set_tick_count(memory, ticks);
}

void bda_set_video_mode(std::uint8_t* memory, const VideoModeFields& fields)
{
    memory[bda::VIDEO_MODE] = fields.mode;
    store_word(memory, bda::VIDEO_COLUMNS, fields.columns);
    store_word(memory, bda::PAGE_SIZE, fields.page_size);
    store_word(memory, bda::PAGE_START, 0);
    for (std::uint32_t page = 0; page < 8; ++page)
        store_word(memory, bda::CURSOR_POSITION + 2 * page, 0);
    memory[bda::CURSOR_SHAPE] = 0x07;
    memory[bda::CURSOR_SHAPE + 1] = 0x06;
    memory[bda::ACTIVE_PAGE] = 0;
    store_word(memory, bda::CRTC_PORT, fields.crtc_port);
    memory[bda::VIDEO_ROWS] = static_cast<std::uint8_t>(fields.rows - 1);
    store_word(memory, bda::CHARACTER_HEIGHT, fields.character_height);
    memory[bda::VIDEO_CONTROL] = 0x60;
    memory[bda::VIDEO_SWITCHES] = 0x09;
    memory[bda::VGA_FLAGS] = 0x11;
}

bool bios_keyboard_put(std::uint8_t* memory, std::uint16_t key)
{
    const std::uint16_t tail = load_word(memory, bda::KEYBOARD_TAIL);
    const std::uint16_t after = next_slot(tail);
    // Equal head and tail mean empty, so a key that would make them equal is refused. With head at
    // 0x1E and tail at 0x3C, the ring is full.
    if (after == load_word(memory, bda::KEYBOARD_HEAD))
        return false;
    store_word(memory, BDA_BASE + tail, key);
    store_word(memory, bda::KEYBOARD_TAIL, after);
    return true;
}

std::optional<std::uint16_t> bios_keyboard_peek(const std::uint8_t* memory)
{
    const std::uint16_t head = load_word(memory, bda::KEYBOARD_HEAD);
    if (head == load_word(memory, bda::KEYBOARD_TAIL))
        return std::nullopt;
    return load_word(memory, BDA_BASE + head);
}

std::optional<std::uint16_t> bios_keyboard_get(std::uint8_t* memory)
{
    const std::optional<std::uint16_t> key = bios_keyboard_peek(memory);
    // An empty ring leaves the head alone; moving it past the tail would make old words look like
    // waiting keys.
    if (key)
        store_word(memory, bda::KEYBOARD_HEAD, next_slot(load_word(memory, bda::KEYBOARD_HEAD)));
    return key;
}
