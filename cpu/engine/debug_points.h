// Breakpoints and watches on writes and reads: set at the console, honoured by the run
// engine.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

// Breakpoints are linear addresses: every segment:offset that names the byte hits them.
bool toggle_breakpoint(std::uint32_t linear);   // true when now set
bool is_breakpoint(std::uint32_t linear);
const std::set<std::uint32_t>& breakpoints();
void clear_breakpoints();

// A watch stops the run when the guest writes any of the length bytes from linear on.
struct WriteWatch { std::uint32_t linear; std::uint32_t length; };  // length 1..0x10000
void add_watch(WriteWatch);  const std::vector<WriteWatch>& watches();  void clear_watches();
// The watch that starts at linear, taken away; none when no watch starts there.
std::optional<WriteWatch> remove_watch_at(std::uint32_t linear);

// A watch on reads stops the run after an instruction that loaded any of its bytes (the
// -x machine's loads: operands, string sources, pops, the x87's operands). It has a write
// watch's range; clear_watches takes these away too.
void add_read_watch(WriteWatch);  const std::vector<WriteWatch>& read_watches();
std::optional<WriteWatch> remove_read_watch_at(std::uint32_t linear);

// Bumped on every change, so the run engine knows to re-decode its blocks.
inline std::uint64_t debug_points_generation = 0;
