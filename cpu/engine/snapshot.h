// F5/F6: the whole guest memory and the thirteen registers in one 1,048,602-byte file.
#pragma once

#include <cstdint>
#include <string>

constexpr std::uint32_t SNAPSHOT_FILE_SIZE = 0x100000 + 26;

// Through a temporary file beside the target, renamed over it: a failed save never
// destroys the previous snapshot. Failures are silent.
void save_snapshot(const std::string& path);

// What F6 found: the snapshot loaded, or why nothing changed.
enum class SnapshotLoad {
    loaded,
    missing,             // no file, or it cannot be read
    not_a_snapshot,      // a size no snapshot has
    without_pc_block,    // -x: a snapshot of the machine without -x
    pc_block_without_x,  // without -x: a snapshot of the -x machine
    unreadable_pc_block, // -x: a block of another version, or damaged
};

// A missing file, or one whose size is not SNAPSHOT_FILE_SIZE, changes nothing; with -x
// the file must hold the -x block (pc_snapshot.h). The subset's flags keep their values;
// guest memory is replaced without the display mirror.
SnapshotLoad load_snapshot(const std::string& path);
