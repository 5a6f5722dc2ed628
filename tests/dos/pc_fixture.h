// A PC (-x) for the service tests: its clock at 1000 instructions a guest millisecond,
// its board, 1 MB of memory prepared as DOS hands it to a program at PSP 0x1000, and
// helpers to call a service, place text in memory and type keys.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bios/bios_data_area.h"
#include "devices/guest_bytes.h"
#include "devices/key_slot.h"
#include "devices/pc_board.h"
#include "dos/pc_services.h"

constexpr std::uint16_t TEST_PSP = 0x1000;
constexpr std::uint16_t TEXT_SEGMENT = 0x2000;  // where the tests put their names and buffers

struct Pc {
    GuestClock clock;
    PcBoard board{clock};
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(GUEST_MEMORY_BYTES);
    PcServices services{board, memory.data(), {}};

    explicit Pc(const std::string& guest_path = {}, const DosStart& start = {})
    {
        clock.use_instruction_count(1000);
        services.arena = prepare_dos_memory(memory.data(), TEST_PSP, start);
        start_dos_program(services, guest_path);
    }

    ServiceOutcome call(std::uint8_t service, ServiceRegisters& regs) { return host_service(services, service, regs); }

    // INT 21h with AX, and DS:DX at TEXT_SEGMENT:0000 unless the caller set them.
    ServiceRegisters dos(std::uint16_t ax, ServiceRegisters regs = dos_registers())
    {
        regs.ax = ax;
        last_outcome = call(0x21, regs);
        return regs;
    }

    static ServiceRegisters dos_registers()
    {
        ServiceRegisters regs;
        regs.ds = TEXT_SEGMENT;
        return regs;
    }

    // text and a NUL at TEXT_SEGMENT:offset.
    void put_text(const std::string& text, std::uint16_t offset = 0)
    {
        const std::uint32_t at = linear_address(TEXT_SEGMENT, offset);
        std::copy(text.begin(), text.end(), memory.begin() + at);
        memory[at + text.size()] = 0;
    }

    std::string text_at(std::uint16_t offset, std::size_t count) const
    {
        const auto at = memory.begin() + linear_address(TEXT_SEGMENT, offset);
        return {at, at + static_cast<long>(count)};
    }

    // Keys as INT 9 would have put them into the BIOS buffer: ASCII with scan 0x1E, or
    // a whole word when above 0xFF.
    void type(const std::vector<std::uint16_t>& keys)
    {
        for (const std::uint16_t key : keys)
            bios_keyboard_put(memory.data(), key > 0xFF ? key : static_cast<std::uint16_t>(0x1E00 | key));
    }

    std::uint16_t cursor() const { return load_word(memory.data(), bda::CURSOR_POSITION); }

    ServiceOutcome last_outcome = ServiceOutcome::done;
};
