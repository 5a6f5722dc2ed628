#include "cpu/engine/snapshot.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "cpu/engine/execute.h"
#include "cpu/engine/pc_snapshot.h"
#include "cpu/engine/machine_kind.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/vga_window.h"
#include "devices/vga/vga.h"
#include "host/file_replace.h"
#include "host/regular_file.h"

namespace {

// The file's register block: thirteen little-endian words in this order. The flags are
// not saved.
constexpr std::uint16_t CpuState::* snapshot_registers[13] = {
    &CpuState::AX, &CpuState::BX, &CpuState::CX, &CpuState::DX, &CpuState::SP,
    &CpuState::BP, &CpuState::SI, &CpuState::DI, &CpuState::DS, &CpuState::ES,
    &CpuState::SS, &CpuState::CS, &CpuState::IP,
};
constexpr std::size_t REGISTER_BLOCK_BYTES = 2 * std::size(snapshot_registers);
static_assert(SNAPSHOT_FILE_SIZE == GUEST_MEMORY_SIZE + REGISTER_BLOCK_BYTES);

}  // namespace

void save_snapshot(const std::string& path)
{
    replace_file(path, [](std::FILE* file) {
        std::fwrite(guest_memory, 1, GUEST_MEMORY_SIZE, file);
        std::uint8_t block[REGISTER_BLOCK_BYTES];
        for (std::size_t n = 0; n < std::size(snapshot_registers); ++n) {
            const std::uint16_t value = cpu.*snapshot_registers[n];
            block[2 * n] = static_cast<std::uint8_t>(value);
            block[2 * n + 1] = static_cast<std::uint8_t>(value >> 8);
        }
        std::fwrite(block, 1, sizeof block, file);
        if (machine_kind == MachineKind::pc) {
            const std::vector<std::uint8_t> rest = pc_snapshot_block();
            std::fwrite(rest.data(), 1, rest.size(), file);
        }
    });
}

// The whole file is read before anything changes, so a file of the wrong size (truncated,
// or not a snapshot) or a failing read leaves the machine as it was.
SnapshotLoad load_snapshot(const std::string& path)
{
    // Only a regular file: a FIFO or a device named NAME.zmb would block the program or
    // read for ever.
    std::FILE* file = open_regular_file(path).file;
    if (file == nullptr)
        return SnapshotLoad::missing;
    // With -x a file may carry the rest of the machine after the subset's part.
    constexpr std::size_t LARGEST_BLOCK = 512 * 1024;  // the VGA's 256 KB and its registers
    std::vector<std::uint8_t> bytes(SNAPSHOT_FILE_SIZE + LARGEST_BLOCK + 1);
    const std::size_t length = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (length < SNAPSHOT_FILE_SIZE || length > SNAPSHOT_FILE_SIZE + LARGEST_BLOCK)
        return SnapshotLoad::not_a_snapshot;
    const bool has_block = length > SNAPSHOT_FILE_SIZE;
    if (machine_kind != MachineKind::pc && has_block)
        return SnapshotLoad::pc_block_without_x;
    if (machine_kind == MachineKind::pc && !has_block)
        return SnapshotLoad::without_pc_block;
    if (has_block && !load_pc_snapshot_block(bytes.data() + SNAPSHOT_FILE_SIZE, length - SNAPSHOT_FILE_SIZE))
        return SnapshotLoad::unreadable_pc_block;

    // Straight into guest memory, past the display mirror: the screen keeps its picture.
    std::memcpy(guest_memory, bytes.data(), GUEST_MEMORY_SIZE);
    // The VGA's window over it is the VGA's own, as the block restored it.
    if (pc_vga != nullptr)
        route_vga_window(*pc_vga);
    forget_decoded_code();
    const std::uint8_t* block = bytes.data() + GUEST_MEMORY_SIZE;
    for (std::size_t n = 0; n < std::size(snapshot_registers); ++n)
        cpu.*snapshot_registers[n] = static_cast<std::uint16_t>(block[2 * n] | (block[2 * n + 1] << 8));
    return SnapshotLoad::loaded;
}
