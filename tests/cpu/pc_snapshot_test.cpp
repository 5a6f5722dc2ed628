// With -x a snapshot carries the rest of the machine after the subset's bytes; F6 with -x
// takes files with or without it, and without -x a file with it is refused.
#include <gtest/gtest.h>

#include <cstring>

#include "cpu/engine/pc_snapshot.h"
#include "cpu/engine/pc_state.h"
#include "cpu/engine/machine_kind.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/snapshot.h"
#include "cpu/x86/pc_interface.h"
#include "devices/device_state.h"
#include "devices/pc_board.h"
#include "bios/video_modes.h"
#include "cpu/engine/vga_window.h"
#include "devices/vga/vga.h"
#include "devices/vga_adapter.h"
#include "tests/support/fixture_files.h"

namespace {

class PcSnapshot : public testing::Test {
protected:
    ScratchFolder folder;
    std::string path = folder.file("intro.zmb");

    void SetUp() override { machine_kind = MachineKind::pc; }
    void TearDown() override
    {
        machine_kind = MachineKind::subset;
        std::memset(guest_memory, 0, GUEST_MEMORY_SIZE);
        cpu_reset();
        ext = PcCpuState{};
        x87_unit = FpuState{};
        for (std::uint16_t& high : register_high)
            high = 0;
    }

    static void set_machine()
    {
        cpu.AX = 0x1111;
        cpu.IP = 0x0123;
        for (unsigned n = 0; n < 8; ++n)
            register_high[n] = static_cast<std::uint16_t>(0xA000 + n);
        ext.FS = 0x1234;
        ext.GS = 0x5678;
        cpu.CF = 1;
        cpu.OF = 1;
        cpu.ZF = 0;
        cpu.DF = 1;
        ext.flags_upper_bits = 0x3000;
        x87_unit.control = 0x0C7F;
        x87_unit.status = 0x3800;
        x87_unit.tags = 0x3FFF;
        x87_unit.registers[7] = -3.25L;
        x87_unit.registers[0] = 1e-4940L;  // a denormal keeps its bits
    }

    static void clear_machine()
    {
        cpu = CpuState{};
        ext = PcCpuState{};
        x87_unit = FpuState{};
        for (std::uint16_t& high : register_high)
            high = 0;
    }
};

TEST_F(PcSnapshot, SavesAndLoadsTheWholeMachine)
{
    set_machine();
    save_snapshot(path);
    const std::vector<std::uint8_t> file = read_whole_file(path);
    ASSERT_GT(file.size(), SNAPSHOT_FILE_SIZE);
    EXPECT_EQ(std::memcmp(file.data() + SNAPSHOT_FILE_SIZE, "ZMBX", 4), 0);

    clear_machine();
    load_snapshot(path);
    EXPECT_EQ(cpu.AX, 0x1111);
    EXPECT_EQ(cpu.IP, 0x0123);
    for (unsigned n = 0; n < 8; ++n)
        EXPECT_EQ(register_high[n], 0xA000 + n);
    EXPECT_EQ(ext.FS, 0x1234);
    EXPECT_EQ(ext.GS, 0x5678);
    EXPECT_EQ(cpu.CF, 1);
    EXPECT_EQ(cpu.OF, 1);
    EXPECT_EQ(cpu.DF, 1);
    EXPECT_EQ(cpu.ZF, 0);
    EXPECT_EQ(ext.flags_upper_bits, 0x3000);
    EXPECT_EQ(x87_unit.control, 0x0C7F);
    EXPECT_EQ(x87_unit.status, 0x3800);
    EXPECT_EQ(x87_unit.tags, 0x3FFF);
    EXPECT_EQ(x87_unit.registers[7], -3.25L);
    EXPECT_EQ(x87_unit.registers[0], 1e-4940L);
}

TEST_F(PcSnapshot, RefusesAFileWithoutTheBlock)
{
    machine_kind = MachineKind::subset;
    cpu.AX = 0x2222;
    save_snapshot(path);
    machine_kind = MachineKind::pc;
    set_machine();
    EXPECT_EQ(load_snapshot(path), SnapshotLoad::without_pc_block);
    EXPECT_EQ(cpu.AX, 0x1111) << "nothing loaded";
    EXPECT_EQ(ext.FS, 0x1234);
}

// The devices' state as bytes, to compare two boards.
std::vector<std::uint8_t> board_bytes(const PcBoard& board)
{
    std::vector<std::uint8_t> bytes;
    StateWriter out(bytes);
    board.save(out);
    return bytes;
}

// A board in the middle of things: channel 0 reprogrammed mid-period, IRQ0 in service
// and IRQ1 requested, keys waiting in the controller, the speaker bits set.
void busy_board(PcBoard& board, GuestClock& clock)
{
    clock.set_instructions(5000);
    board.io_write(0x43, 0x34);
    board.io_write(0x40, 0xA9);
    board.io_write(0x40, 0x04);
    clock.set_instructions(9000);
    board.update();
    board.pending_interrupt();
    board.acknowledge_interrupt();
    board.keyboard().feed(0x1E);
    board.keyboard().feed(0x9E);
    board.update();
    board.io_write(0x61, 0x03);
    board.io_write(0x43, 0x00);  // a latched count, still to be read
}

TEST_F(PcSnapshot, HoldsEveryDeviceSoThatTheBoardGoesOnAsItWas)
{
    GuestClock clock;
    ASSERT_TRUE(clock.use_instruction_count(1000));
    PcBoard saved_board(clock);
    busy_board(saved_board, clock);
    PcBoard* const kept = pc_board;
    pc_board = &saved_board;
    set_machine();
    cpu_halted = true;
    save_snapshot(path);

    // Loaded at the moment it was saved: the same board, byte for byte.
    PcBoard fresh(clock);
    pc_board = &fresh;
    cpu_halted = false;
    EXPECT_EQ(load_snapshot(path), SnapshotLoad::loaded);
    EXPECT_EQ(board_bytes(fresh), board_bytes(saved_board));
    EXPECT_TRUE(cpu_halted);
    EXPECT_EQ(fresh.next_event_tick(), saved_board.next_event_tick());
    EXPECT_EQ(fresh.io_read(0x40), saved_board.io_read(0x40)) << "the latched count";

    // Loaded later: every device time moves by the time gone by.
    const std::uint64_t then = clock.now();
    clock.set_instructions(60000);
    const std::uint64_t moved = clock.now() - then;
    PcBoard later(clock);
    pc_board = &later;
    EXPECT_EQ(load_snapshot(path), SnapshotLoad::loaded);
    ASSERT_TRUE(later.next_event_tick().has_value());
    EXPECT_EQ(*later.next_event_tick(), *saved_board.next_event_tick() + moved);
    EXPECT_EQ(later.pic().isr(), 0x01);
    EXPECT_EQ(later.keyboard().waiting(), saved_board.keyboard().waiting());
    pc_board = kept;
    cpu_halted = false;
}

TEST_F(PcSnapshot, RefusesABadBlockAndWithoutXAnyBlock)
{
    set_machine();
    save_snapshot(path);
    std::vector<std::uint8_t> file = read_whole_file(path);

    const struct {
        const char* name;
        std::size_t keep;       // bytes of the file kept
        std::size_t corrupt;    // byte changed, or 0
        MachineKind machine;
    } cases[] = {
        {"truncated block", file.size() - 1, 0, MachineKind::pc},
        {"no block", SNAPSHOT_FILE_SIZE, 0, MachineKind::pc},
        {"unknown version", file.size(), SNAPSHOT_FILE_SIZE + 4, MachineKind::pc},
        {"bad magic", file.size(), SNAPSHOT_FILE_SIZE, MachineKind::pc},
        {"block without -x", file.size(), 0, MachineKind::subset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(c.keep));
        if (c.corrupt != 0)
            bytes[c.corrupt] ^= 0x5A;
        write_whole_file(path, bytes);
        clear_machine();
        cpu.AX = 0x7777;
        machine_kind = c.machine;
        EXPECT_NE(load_snapshot(path), SnapshotLoad::loaded);
        EXPECT_EQ(cpu.AX, 0x7777) << "nothing loaded";
        EXPECT_EQ(ext.FS, 0);
    }
}

// F5 in mode 13h, F6 in a session that went back to text mode: the VGA's registers,
// memory and DAC come back, the guest's window is mode 13h's again, and the picture is
// drawn at once.
TEST_F(PcSnapshot, CarriesTheVgaSoThatF6RestoresThePicture)
{
    Vga vga;
    pc_vga = &vga;
    vga.on_window_change(route_vga_window);
    program_video_mode(vga, *find_video_mode(0x13), false);
    vga.memory()[320 * 5 + 7] = 42;
    dac_port_write(0x3C8, 42);
    for (const std::uint8_t component : {10, 20, 30})
        dac_port_write(0x3C9, component);
    save_snapshot(path);

    program_video_mode(vga, *find_video_mode(0x03), false);
    adapter_reset();
    ASSERT_FALSE(vga.window().linear);
    load_snapshot(path);
    EXPECT_TRUE(vga.window().linear);
    EXPECT_EQ(guest_memory[0xA0000 + 320 * 5 + 7], 42);
    const VgaFrame& frame = vga.shown_frame();
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 200);
    EXPECT_EQ(frame.pixels[320 * 5 + 7], 42);
    EXPECT_EQ(frame.colour_at(7, 5).green, 20);
    unroute_vga_window();
    pc_vga = nullptr;
    adapter_reset();
}

}  // namespace
