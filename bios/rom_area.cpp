/*
 * Fills the guest's vector table and F000 segment, and tells programs where the font tables are.
 * install_rom_area first gives every vector a plain stub and then replaces those that need a
 * longer stub or a font pointer, so this order must be kept. The put helpers return the address
 * after what they wrote, which lets a stub be built as a chain of calls. font_information reads
 * two of the vectors back from guest memory.
 */
#include "bios/rom_area.h"

#include <algorithm>
#include <cstring>

#include "devices/guest_bytes.h"
#include "bios/vga_fonts.h"

namespace {

constexpr std::uint8_t IRET = 0xCF;
constexpr std::uint8_t END_OF_INTERRUPT[] = {0x50, 0xB0, 0x20, 0xE6, 0x20, 0x58};  // PUSH AX .. POP AX
// IBM's INT 08h keeps DS, AX and DX across the user hook and its EOI: hooks that change
// them without saving them count on it.
constexpr std::uint8_t SAVE_DS_AX_DX[] = {0x1E, 0x50, 0x52};
constexpr std::uint8_t INT_1C_THEN_EOI[] = {0xCD, 0x1C, 0xB0, 0x20, 0xE6, 0x20};  // INT 1Ch; MOV AL,20h; OUT 20h,AL
// Must pop in the reverse order of SAVE_DS_AX_DX, or the interrupted program gets its registers
// back swapped.
constexpr std::uint8_t RESTORE_DX_AX_DS[] = {0x5A, 0x58, 0x1F};
constexpr char BIOS_DATE[] = "01/01/92";
constexpr std::uint8_t MODEL_AT = 0xFC;
// Its length (8), the model, submodel 1, revision 0, then feature bytes: only bit 5 of
// the first, a real-time clock (INT 1Ah AH=02h-05h).
constexpr std::uint8_t CONFIGURATION_TABLE[] = {0x08, 0x00, MODEL_AT, 0x01, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00};
constexpr std::uint8_t TIMER_VECTOR = 0x08;
constexpr std::uint8_t KEYBOARD_VECTOR = 0x09;
constexpr std::uint8_t FONT_UPPER_VECTOR = 0x1F;
constexpr std::uint8_t FONT_VECTOR = 0x43;
constexpr std::uint16_t SCREEN_ROWS_MINUS_ONE = 24;

std::uint32_t rom_address(std::uint16_t offset) { return linear_address(rom::SEGMENT, offset); }

// Appends bytes at address, returning the address after them.
template <std::size_t N>
std::uint32_t put(std::uint8_t* memory, std::uint32_t address, const std::uint8_t (&bytes)[N])
{
    std::memcpy(memory + address, bytes, N);
    return address + N;
}

std::uint32_t put_service(std::uint8_t* memory, std::uint32_t address, std::uint8_t service)
{
    // Three bytes in all: the two of the prefix and the service number. The returned address is
    // where the stub's own code goes on.
    address = put(memory, address, rom::SERVICE_PREFIX);
    memory[address] = service;
    return address + 1;
}

void set_vector(std::uint8_t* memory, std::uint8_t vector, std::uint16_t offset)
{
    store_far_pointer(memory, std::uint32_t{vector} * 4, rom::SEGMENT, offset);
}

}  // namespace

void install_rom_area(std::uint8_t* memory)
{
    // 256 stubs of 4 bytes fill offsets 0x0000 to 0x03FF, right up to TIMER_STUB at 0x0400.
    for (int vector = 0; vector < 256; ++vector) {
        const auto offset = static_cast<std::uint16_t>(rom::STUBS + 4 * vector);
        memory[put_service(memory, rom_address(offset), static_cast<std::uint8_t>(vector))] = IRET;
        set_vector(memory, static_cast<std::uint8_t>(vector), offset);
    }

    std::uint32_t at = put_service(memory, rom_address(rom::TIMER_STUB), TIMER_VECTOR);
    // The innermost put runs first, so the bytes land in reading order. With the service call and
    // IRET the stub takes 3 + 3 + 6 + 3 + 1 = 16 bytes, exactly the room before KEYBOARD_STUB at
    // 0x0410; a longer one would be overwritten below.
    at = put(memory, put(memory, put(memory, at, SAVE_DS_AX_DX), INT_1C_THEN_EOI), RESTORE_DX_AX_DS);
    memory[at] = IRET;
    set_vector(memory, TIMER_VECTOR, rom::TIMER_STUB);

    at = put(memory, put_service(memory, rom_address(rom::KEYBOARD_STUB), KEYBOARD_VECTOR), END_OF_INTERRUPT);
    memory[at] = IRET;
    set_vector(memory, KEYBOARD_VECTOR, rom::KEYBOARD_STUB);

    std::copy(FONT_8X16.begin(), FONT_8X16.end(), memory + rom_address(rom::FONT_8X16));
    std::copy(FONT_8X8.begin(), FONT_8X8.end(), memory + rom_address(rom::FONT_8X8));
    // Only 128 characters fit here: 1024 bytes from 0xFA6E end at 0xFE6D, while the whole font
    // would run past the end of the segment.
    std::copy(FONT_8X8.begin(), FONT_8X8.begin() + 128 * 8, memory + rom_address(rom::FONT_8X8_IBM));
    // The upper half needs no copy of its own: 0xB400 is 0xB000 + 128 * 8, inside the whole font.
    set_vector(memory, FONT_UPPER_VECTOR, rom::FONT_8X8_UPPER);
    set_vector(memory, FONT_VECTOR, rom::FONT_8X8);

    put(memory, rom_address(rom::CONFIGURATION), CONFIGURATION_TABLE);
    // The size less one leaves out the string's terminating zero, so 8 bytes are written, 0xFFF5
    // to 0xFFFC.
    std::memcpy(memory + rom_address(rom::DATE), BIOS_DATE, sizeof BIOS_DATE - 1);
    memory[rom_address(rom::MODEL)] = MODEL_AT;
}

ServiceOutcome font_information(const std::uint8_t* memory, ServiceRegisters& regs)
{
    // The answer is gathered in locals and reaches the registers only after the switch, so an
    // unsupported BH returns with them untouched.
    std::uint16_t segment = rom::SEGMENT;
    std::uint16_t offset = 0;
    std::uint16_t bytes_per_character = 8;
    switch (regs.bh()) {
    case 0:
    case 1: {
        // The vectors as the program may have changed them.
        const std::uint32_t vector = regs.bh() == 0 ? FONT_UPPER_VECTOR : FONT_VECTOR;
        offset = load_word(memory, vector * 4);
        segment = load_word(memory, vector * 4 + 2);
        break;
    }
    case 3:
        offset = rom::FONT_8X8_IBM;
        break;
    case 4:
        offset = rom::FONT_8X8_UPPER;
        break;
    case 6:
    case 7:
        offset = rom::FONT_8X16;
        bytes_per_character = 16;
        break;
    default:
        return ServiceOutcome::unsupported;
    }
    regs.es = segment;
    regs.bp = offset;
    regs.cx = bytes_per_character;
    // Only DL is replaced and DH stays the caller's: DX = 0x1234 becomes 0x1218.
    regs.dx = static_cast<std::uint16_t>((regs.dx & 0xFF00) | SCREEN_ROWS_MINUS_ONE);
    return ServiceOutcome::done;
}
