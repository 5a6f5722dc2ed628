// F5/F6: the whole guest memory and the thirteen registers in one 1,048,602-byte file.
#pragma once

#include <cstdint>
#include <string>

constexpr std::uint32_t SNAPSHOT_FILE_SIZE = 0x100000 + 26;

// Through a temporary file beside the target, renamed over it: a failed save never
// destroys the previous snapshot. Failures are silent.
void save_snapshot(const std::string& path);

// A missing file, or one whose size is not SNAPSHOT_FILE_SIZE, changes nothing.
// The flags keep their values; guest memory is replaced without the display mirror.
void load_snapshot(const std::string& path);
