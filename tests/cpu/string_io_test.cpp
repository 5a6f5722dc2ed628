// OUTSB, REP, STOSW, OUT, IN and INT, checked against the virtual PC's DAC and adapter.
#include <gtest/gtest.h>

#include <array>

#include "devices/ports.h"
#include "tests/cpu/instruction_table.h"

namespace {

using Palette = std::array<DacColour, 256>;

bool same_palette(const Palette& a, const Palette& b)
{
    // Compares component by component and stops at the first entry that differs.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].red != b[i].red || a[i].green != b[i].green || a[i].blue != b[i].blue)
            return false;
    return true;
}

// Registers, flags and memory as the rows expect; the DAC is checked by each test.
TEST(StringIoTable, RegisterEffects)
{
    const std::uint32_t es_di = linear_address(0xA000, 0x0010);
    // Each row gives the bytes, the registers set beforehand and the changes expected, applied to
    // the starting state; the last list, where present, holds bytes expected in memory. F3 6E runs
    // as one instruction, with IP + 2 and CX counted down to 0, but F3 before AB is a step of its
    // own that moves IP by 1 and leaves CX at 3. STOSW at DI = FFFF does not wrap between its two
    // bytes: AH lands at 0x30000, not 0x20000, while DI itself wraps to 1.
    run_rows({
        {"F3 6E with CX=0 outputs nothing", {0xF3, 0x6E}, [](CpuState& s) { s.SI = 0x2000; s.DX = 0x3C9; },
         [](CpuState& s) { s.IP += 2; }},
        {"6E OUTSB with DF=0", {0x6E}, [](CpuState& s) { s.SI = 0x2000; s.DX = 0x3C0; },
         [](CpuState& s) { s.SI = 0x2001; s.IP += 1; }},
        {"6E OUTSB with DF=1", {0x6E}, [](CpuState& s) { s.SI = 0x2000; s.DX = 0x3C0; s.DF = 1; },
         [](CpuState& s) { s.SI = 0x1FFF; s.IP += 1; }},
        {"F3 6E with DX=3C0 still counts down", {0xF3, 0x6E}, [](CpuState& s) { s.SI = 0x2000; s.DX = 0x3C0; s.CX = 5; },
         [](CpuState& s) { s.SI = 0x2005; s.CX = 0; s.IP += 2; }},
        {"F3 AB: REP alone moves past its byte", {0xF3, 0xAB}, [](CpuState& s) { s.CX = 3; },
         [](CpuState& s) { s.IP += 1; }},
        {"AB STOSW with DF=0", {0xAB}, [](CpuState& s) { s.AX = 0x1234; s.ES = 0xA000; s.DI = 0x0010; },
         [](CpuState& s) { s.DI = 0x0012; s.IP += 1; }, {}, {{es_di, 0x34}, {es_di + 1, 0x12}}},
        {"AB STOSW with DF=1", {0xAB}, [](CpuState& s) { s.AX = 0x1234; s.ES = 0xA000; s.DI = 0x0010; s.DF = 1; },
         [](CpuState& s) { s.DI = 0x000E; s.IP += 1; }, {}, {{es_di, 0x34}, {es_di + 1, 0x12}}},
        {"AB with DI=FFFF: AH at ES*16+0x10000", {0xAB}, [](CpuState& s) { s.AX = 0xBBAA; s.ES = 0x2000; s.DI = 0xFFFF; },
         [](CpuState& s) { s.DI = 0x0001; s.IP += 1; }, {}, {{0x2FFFF, 0xAA}, {0x30000, 0xBB}}},
        {"CD 21 does nothing", {0xCD, 0x21}, [](CpuState& s) { s.AX = 0x4C00; }, [](CpuState& s) { s.IP += 2; }},
        {"CD 16 does nothing", {0xCD, 0x16}, [](CpuState&) {}, [](CpuState& s) { s.IP += 2; }},
        {"E4 60 IN AL skips its port byte", {0xE4, 0x60}, [](CpuState& s) { s.AX = 0x1234; }, [](CpuState& s) { s.IP += 2; }},
        {"EE OUT DX,AL", {0xEE}, [](CpuState& s) { s.DX = 0x3C6; }, [](CpuState& s) { s.IP += 1; }},
        {"EF OUT DX,AX", {0xEF}, [](CpuState& s) { s.DX = 0x3CA; }, [](CpuState& s) { s.IP += 1; }},
    });
}

TEST(StringIo, RepOutsbUploadsAWholePalette)
{
    reset_machine();
    io_write_byte(0x3C8, 0);
    // The remainder keeps each component within the DAC's six bits, 0 to 63, so it can be compared
    // unchanged.
    for (unsigned i = 0; i < 768; ++i)
        guest_memory[ds_address(0x2000 + i)] = static_cast<std::uint8_t>((i * 7) % 64);
    cpu.SI = 0x2000;
    cpu.CX = 768;
    cpu.DX = 0x3C9;
    place_bytes({0xF3, 0x6E});
    // One call carries out the whole repeat: 768 bytes go out, SI ends at 0x2300 and IP passes
    // both the prefix and the opcode.
    run_one_instruction();
    EXPECT_EQ(cpu.SI, 0x2000 + 768);
    EXPECT_EQ(cpu.CX, 0);
    EXPECT_EQ(cpu.IP, 0x0102);
    const Palette& p = dac_colours();
    // Entry k takes bytes 3k, 3k + 1 and 3k + 2. For k = 10 these are bytes 30, 31 and 32, giving
    // red 210 % 64 = 18, green 25 and blue 32.
    for (unsigned k = 0; k < 256; ++k) {
        EXPECT_EQ(p[k].red, (3 * k * 7) % 64) << k;
        EXPECT_EQ(p[k].green, ((3 * k + 1) * 7) % 64) << k;
        EXPECT_EQ(p[k].blue, ((3 * k + 2) * 7) % 64) << k;
    }
}

TEST(StringIo, OnlyTheDacPortsPassThrough)
{
    for (const std::uint16_t port : {0x3C0, 0x3C6, 0x3CA, 0x3D4, 0x20}) {
        SCOPED_TRACE(port);
        reset_machine();
        const Palette before = dac_colours();
        cpu.DX = port;
        cpu.AX = 0x2A05;
        cpu.SI = 0x2000;
        cpu.CX = 3;
        guest_memory[ds_address(0x2000)] = 0x11;
        // Five bytes but four instructions, hence the four steps below: OUT DX,AL, OUT DX,AX,
        // OUTSB, and REP OUTSB, which sends the three bytes counted by CX.
        place_bytes({0xEE, 0xEF, 0x6E, 0xF3, 0x6E});
        for (int i = 0; i < 4; ++i)
            run_one_instruction();
        EXPECT_TRUE(same_palette(before, dac_colours()));
        // The DAC's write index is still 0: a component now lands in entry 0.
        io_write_byte(0x3C9, 0x3F);
        EXPECT_EQ(dac_colours()[0].red, 0x3F);
    }
}

TEST(StringIo, OutByteReachesTheDac)
{
    reset_machine();
    place_bytes({0xEE, 0xEE});
    cpu.DX = 0x3C8;
    // AL alone goes out: 7 selects the entry, and the next byte, sent to 0x3C9, is that entry's
    // first component, red.
    cpu.AX = 0x0007;
    run_one_instruction();  // write index 7
    cpu.DX = 0x3C9;
    cpu.AX = 0x0021;
    run_one_instruction();
    EXPECT_EQ(dac_colours()[7].red, 0x21);
    EXPECT_EQ(cpu.IP, 0x0102);
}

// One 16-bit write to 0x3C8: index 5 on 0x3C8, 0x2A on 0x3C9 as the first component.
TEST(StringIo, OutWordReachesPortAndPortPlusOne)
{
    reset_machine();
    cpu.DX = 0x3C8;
    cpu.AX = 0x2A05;
    place_bytes({0xEF});
    run_one_instruction();
    EXPECT_EQ(dac_colours()[5].red, 0x2A);
    EXPECT_EQ(cpu.IP, 0x0101);
}

TEST(StringIo, OutsbSendsTheByteAtDsSi)
{
    reset_machine();
    // Selects entry 9, so the single byte OUTSB sends becomes its red component.
    io_write_byte(0x3C8, 9);
    guest_memory[ds_address(0x2000)] = 0x15;
    cpu.SI = 0x2000;
    cpu.DX = 0x3C9;
    place_bytes({0x6E});
    run_one_instruction();
    EXPECT_EQ(dac_colours()[9].red, 0x15);
}

TEST(StringIo, StoswMirrorsIntoTheDisplay)
{
    reset_machine();
    set_display_buffer(vga_window);
    // Cleared first, so that bytes left by an earlier test cannot pass for the mirrored ones.
    // ES:DI is linear 0xA0010, which is offset 0x10 in the window, and AL goes to the lower
    // address.
    vga_window[0x10] = vga_window[0x11] = 0;
    cpu.AX = 0x1234;
    cpu.ES = 0xA000;
    cpu.DI = 0x0010;
    place_bytes({0xAB});
    run_one_instruction();
    EXPECT_EQ(vga_window[0x10], 0x34);
    EXPECT_EQ(vga_window[0x11], 0x12);
}

struct VideoCall {
    std::uint16_t ax;
    bool graphics_after;
};

TEST(StringIo, VideoModeRequests)
{
    // Of these, only AX = 0x0013 switches to graphics. 0x0113 has the same AL but AH = 1, so it is
    // no mode set, and modes 4 and 0x12 leave the adapter out of graphics.
    const VideoCall calls[] = {{0x0013, true}, {0x0113, false}, {0x0004, false}, {0x0012, false}, {0x0003, false}};
    for (const VideoCall& call : calls) {
        SCOPED_TRACE(call.ax);
        reset_machine();
        cpu.AX = call.ax;
        place_bytes({0xCD, 0x10});
        const CpuState before = cpu;
        run_one_instruction();
        EXPECT_EQ(adapter_mode() == AdapterMode::graphics, call.graphics_after);
        // Entering graphics mode attaches the window as the display buffer; the other requests
        // leave it null, as it was after the reset.
        EXPECT_EQ(display_buffer, call.graphics_after ? vga_window : nullptr);
        CpuState expected = before;
        // The call returns nothing in the registers: AX keeps the request and IP just passes the
        // two bytes of INT 10h.
        expected.IP += 2;
        expect_same_state(cpu, expected);
    }
}

TEST(StringIo, TextModeRequestLeavesGraphicsMode)
{
    reset_machine();
    // Two INT 10h in a row, with AX changed between the steps, so the second starts from the
    // graphics mode the first one set.
    place_bytes({0xCD, 0x10, 0xCD, 0x10});
    cpu.AX = 0x0013;
    run_one_instruction();
    ASSERT_EQ(adapter_mode(), AdapterMode::graphics);
    cpu.AX = 0x0003;
    run_one_instruction();
    EXPECT_EQ(adapter_mode(), AdapterMode::text);
    EXPECT_EQ(display_buffer, vga_window) << "text mode leaves display_buffer alone";
    EXPECT_EQ(cpu.IP, 0x0104);
}

TEST(StringIo, InterruptsOtherThanTheVideoModeSetChangeNothing)
{
    reset_machine();
    // Starting in graphics mode makes a wrong switch visible: AL is 3, which with AH = 0 would
    // bring back text mode.
    adapter_set_mode(0x13);
    cpu.AX = 0x0103;  // AH = 1: not a mode set
    place_bytes({0xCD, 0x10});
    run_one_instruction();
    EXPECT_EQ(adapter_mode(), AdapterMode::graphics);
}

}  // namespace
