// The BIOS data area at 0040:0000 of the PC (-x), as functions over the guest's 1 MB:
// the timer tick count, the keyboard buffer and the video fields the services keep.
#pragma once

#include <cstdint>
#include <optional>

namespace bda {
constexpr std::uint32_t EQUIPMENT = 0x410;      // INT 11h's word
constexpr std::uint32_t MEMORY_SIZE_KB = 0x413;
constexpr std::uint32_t SHIFT_FLAGS = 0x417;     // bit 0 right shift ... bit 6 caps lock on
constexpr std::uint32_t KEYS_DOWN = 0x418;       // the lock and toggle keys held
constexpr std::uint32_t KEYBOARD_HEAD = 0x41A;   // offsets from segment 0x40
constexpr std::uint32_t KEYBOARD_TAIL = 0x41C;
constexpr std::uint32_t KEYBOARD_BUFFER = 0x41E;  // 16 words, to 0x43D
constexpr std::uint32_t VIDEO_MODE = 0x449;
constexpr std::uint32_t VIDEO_COLUMNS = 0x44A;
constexpr std::uint32_t PAGE_SIZE = 0x44C;
constexpr std::uint32_t PAGE_START = 0x44E;
constexpr std::uint32_t CURSOR_POSITION = 0x450;  // 8 pages: column, then row
constexpr std::uint32_t CURSOR_SHAPE = 0x460;     // end line, then start line
constexpr std::uint32_t ACTIVE_PAGE = 0x462;
constexpr std::uint32_t CRTC_PORT = 0x463;
constexpr std::uint32_t MODE_CONTROL = 0x465;
constexpr std::uint32_t CGA_PALETTE = 0x466;
constexpr std::uint32_t TICK_COUNT = 0x46C;
constexpr std::uint32_t MIDNIGHT_FLAG = 0x470;
constexpr std::uint32_t KEYBOARD_BUFFER_START = 0x480;
constexpr std::uint32_t KEYBOARD_BUFFER_END = 0x482;
constexpr std::uint32_t VIDEO_ROWS = 0x484;  // rows - 1
constexpr std::uint32_t CHARACTER_HEIGHT = 0x485;
constexpr std::uint32_t VIDEO_CONTROL = 0x487;
constexpr std::uint32_t VIDEO_SWITCHES = 0x488;
constexpr std::uint32_t VGA_FLAGS = 0x489;
constexpr std::uint32_t KEYBOARD_STATUS = 0x496;  // bits 0, 1: in an 0xE1 or after an 0xE0 prefix

// Ticks in a day: the BIOS count wraps here and sets the midnight flag.
constexpr std::uint32_t TICKS_PER_DAY = 0x1800B0;
}  // namespace bda

// The area as the BIOS leaves it before DOS starts: an x87 and a colour adapter in 80 x
// 25 (no diskette drive), 640 KB, an empty keyboard buffer, text mode 3 with 80 columns
// and 25 rows, tick count 0.
void bda_initialise(std::uint8_t* memory);

std::uint32_t bda_tick_count(const std::uint8_t* memory);
void bda_set_tick_count(std::uint8_t* memory, std::uint32_t ticks);

// INT 8's count: one more tick; at a day's worth it starts again at 0 and the midnight
// flag is set (INT 1Ah AH=0 reads and clears it).
void bios_timer_tick(std::uint8_t* memory);

// What a mode set leaves in the video fields; the cursors go to the top left of every
// page, page 0 is active, and the cursor shape is lines 6-7 (text) as the BIOS sets it.
struct VideoModeFields {
    std::uint8_t mode;
    std::uint16_t columns;
    std::uint8_t rows;
    std::uint8_t character_height;
    std::uint16_t page_size;
    std::uint16_t crtc_port;
};
void bda_set_video_mode(std::uint8_t* memory, const VideoModeFields& fields);

// The keyboard buffer: (scan << 8 | ASCII) words, head = next to read, tail = next free,
// both wrapping from 0x3E back to 0x1E. One slot stays free, so it holds 15 keys.
// put returns false when full (the key is dropped; a real BIOS beeps).
bool bios_keyboard_put(std::uint8_t* memory, std::uint16_t key);
std::optional<std::uint16_t> bios_keyboard_peek(const std::uint8_t* memory);
std::optional<std::uint16_t> bios_keyboard_get(std::uint8_t* memory);
