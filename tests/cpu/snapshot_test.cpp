/*
 * Saves and loads snapshots of the guest and checks both the bytes in the file and what changes in
 * the machine. The tests fill memory and the thirteen registers with known patterns, save,
 * overwrite the patterns and load, so that a value found afterwards must have come from the file.
 * Flags and the display stay outside the snapshot. A file of the wrong size must leave the guest
 * untouched, and a save that fails must leave the earlier file. Guest memory, registers and
 * adapter are globals, so the fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "cpu/engine/memory.h"
#include "cpu/engine/snapshot.h"
#include "host/file_replace.h"
#include "devices/vga_adapter.h"
#include "tests/support/fixture_files.h"

namespace {

// Registers in the file's order, with values whose bytes differ.
constexpr std::uint16_t CpuState::* file_order[13] = {
    &CpuState::AX, &CpuState::BX, &CpuState::CX, &CpuState::DX, &CpuState::SP,
    &CpuState::BP, &CpuState::SI, &CpuState::DI, &CpuState::DS, &CpuState::ES,
    &CpuState::SS, &CpuState::CS, &CpuState::IP,
};

// Steps of 0x0101 change both bytes from one register to the next, so a swapped pair shows: base
// 0x1234 gives AX 0x1234, BX 0x1335 and so on.
void set_registers(std::uint16_t base)
{
    for (std::size_t n = 0; n < 13; ++n)
        cpu.*file_order[n] = static_cast<std::uint16_t>(base + 0x0101 * n);
}

// a * 7 alone repeats every 256 bytes; adding a >> 12 makes 4 KB pages differ, so a misplaced page
// shows. With seed 1, byte 0 is 1 and byte 0x1000 is 2. Another small seed changes each byte.
void fill_memory(std::uint8_t seed)
{
    for (std::uint32_t a = 0; a < GUEST_MEMORY_SIZE; ++a)
        guest_memory[a] = static_cast<std::uint8_t>(a * 7 + seed + (a >> 12));
}

class Snapshot : public testing::Test {
protected:
    // Declared before path, whose initializer calls folder.file(); members are initialized in
    // declaration order.
    ScratchFolder folder;
    std::string path = folder.file("intro.zmb");
    void TearDown() override
    {
        std::memset(guest_memory, 0, GUEST_MEMORY_SIZE);
        cpu_reset();
        set_display_buffer(nullptr);
        adapter_reset();
    }
};

TEST_F(Snapshot, TheFileIsMemoryThenThirteenLittleEndianRegisters)
{
    fill_memory(1);
    set_registers(0x1234);
    save_snapshot(path);
    const std::vector<std::uint8_t> file = read_whole_file(path);
    ASSERT_EQ(file.size(), SNAPSHOT_FILE_SIZE);
    EXPECT_EQ(std::memcmp(file.data(), guest_memory, GUEST_MEMORY_SIZE), 0);
    // Register n sits at 0x100000 + 2n, low byte first, so IP, with n = 12, is at 0x100018.
    for (std::size_t n = 0; n < 13; ++n) {
        const std::uint16_t value = cpu.*file_order[n];
        EXPECT_EQ(file[0x100000 + 2 * n], value & 0xFF) << "register " << n;
        EXPECT_EQ(file[0x100000 + 2 * n + 1], value >> 8) << "register " << n;
    }
    EXPECT_EQ(file[0x100000], 0x34);  // AX low byte first
    EXPECT_EQ(file[0x100018], 0x40);  // IP = 0x1234 + 12 * 0x0101
    EXPECT_EQ(file[0x100019], 0x1E);
}

TEST_F(Snapshot, LoadingPutsBackMemoryAndRegistersButKeepsTheFlags)
{
    fill_memory(1);
    set_registers(0x1234);
    cpu.CF = 0;
    cpu.ZF = 0;
    const CpuState saved = cpu;
    save_snapshot(path);
    EXPECT_EQ(std::memcmp(&cpu, &saved, sizeof cpu), 0);  // saving changes nothing

    fill_memory(2);
    set_registers(0x4321);
    // CF and ZF were 0 at the save, so a load that touched the flags would clear them.
    cpu.CF = 1;
    cpu.ZF = 1;
    cpu.DF = 1;
    load_snapshot(path);
    for (std::size_t n = 0; n < 13; ++n)
        EXPECT_EQ(cpu.*file_order[n], saved.*file_order[n]) << "register " << n;
    EXPECT_EQ(cpu.CF, 1);
    EXPECT_EQ(cpu.ZF, 1);
    EXPECT_EQ(cpu.DF, 1);
    const std::vector<std::uint8_t> file = read_whole_file(path);
    EXPECT_EQ(std::memcmp(file.data(), guest_memory, GUEST_MEMORY_SIZE), 0);
}

TEST_F(Snapshot, LoadingDoesNotReachTheScreen)
{
    std::fill_n(guest_memory + VGA_WINDOW_BASE, VGA_WINDOW_SIZE, std::uint8_t{5});
    save_snapshot(path);
    // The display holds 8 while the file holds 5 for the same window: the load has to fill guest
    // memory without the mirroring that a guest's STOSW gets.
    set_display_buffer(vga_window);
    std::fill(std::begin(vga_window), std::end(vga_window), std::uint8_t{8});
    load_snapshot(path);
    EXPECT_EQ(guest_memory[VGA_WINDOW_BASE + 10], 5);
    EXPECT_TRUE(std::all_of(std::begin(vga_window), std::end(vga_window), [](std::uint8_t b) { return b == 8; }));
}

struct RefusedFile {
    const char* name;
    long size;  // -1: no file at all
};

// GoogleTest finds this function by argument-dependent lookup and prints the case's name instead
// of the struct's raw bytes.
void PrintTo(const RefusedFile& c, std::ostream* os) { *os << c.name; }

class RefusedSnapshot : public Snapshot, public testing::WithParamInterface<RefusedFile> {};

TEST_P(RefusedSnapshot, ChangesNothing)
{
    // The 0xAB filler differs from the registers' pattern and from most of memory's, so a load
    // that copied before checking the size would show. A size of -1 skips the write and leaves no
    // file.
    if (GetParam().size >= 0)
        write_whole_file(path, std::vector<std::uint8_t>(static_cast<std::size_t>(GetParam().size), 0xAB));
    fill_memory(3);
    set_registers(0x0F0F);
    const CpuState before = cpu;
    std::vector<std::uint8_t> memory_before(guest_memory, guest_memory + GUEST_MEMORY_SIZE);
    load_snapshot(path);
    EXPECT_EQ(std::memcmp(&cpu, &before, sizeof cpu), 0);
    EXPECT_EQ(std::memcmp(guest_memory, memory_before.data(), GUEST_MEMORY_SIZE), 0);
}

// The sizes sit one byte either side of the valid one, besides the cases with no file, no bytes
// and no registers. The names become part of the test names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(Table, RefusedSnapshot,
                         testing::Values(RefusedFile{"Missing", -1}, RefusedFile{"Empty", 0},
                                         RefusedFile{"MemoryWithoutRegisters", 0x100000},
                                         RefusedFile{"OneByteShort", SNAPSHOT_FILE_SIZE - 1},
                                         RefusedFile{"OneByteLong", SNAPSHOT_FILE_SIZE + 1}),
                         [](const testing::TestParamInfo<RefusedFile>& info) { return info.param.name; });

TEST_F(Snapshot, ASaveThatCannotBeWrittenKeepsThePreviousSnapshot)
{
    fill_memory(1);
    save_snapshot(path);
    const std::vector<std::uint8_t> previous = read_whole_file(path);
    // A directory at the temporary path keeps the save from creating its file there, so the second
    // save fails before it can replace the first.
    std::filesystem::create_directory(temporary_path_for(path));
    fill_memory(2);
    save_snapshot(path);
    EXPECT_EQ(read_whole_file(path), previous);
}

TEST_F(Snapshot, EverySaveReplacesTheFileAndLeavesNoTemporaryFile)
{
    set_registers(0x1111);
    save_snapshot(path);
    set_registers(0x2222);
    save_snapshot(path);
    // Zeroed so that 0x2222 can only come from the file, which proves the second save replaced the
    // first.
    set_registers(0);
    load_snapshot(path);
    EXPECT_EQ(cpu.AX, 0x2222);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 1);
}

}  // namespace
