#include "app/time_checkpoints.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <unordered_set>
#include <vector>

#include "app/recorded_inputs.h"
#include "app/shared_pages.h"
#include "cpu/engine/byte_uses.h"
#include "cpu/engine/cpu_state.h"
#include "cpu/engine/engine_stops.h"
#include "cpu/engine/execute.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/pc_snapshot.h"
#include "cpu/engine/pc_state.h"
#include "cpu/engine/run_stats.h"
#include "cpu/engine/vga_window.h"
#include "cpu/x86/pc_interface.h"
#include "debugger/time_travel.h"
#include "devices/guest_clock.h"

namespace {

// The services' state that is not in guest memory. Open files are not: a checkpoint is
// taken only while the guest has none.
struct ServicesState {
    DosArena arena{};
    BiosState bios{};
    DosProcess process{};
    DosConsole console{};
    std::array<DosFiles::Handle, DosFiles::HANDLES> handles{};
    bool awaiting_key = false;
};

// The machine at one instruction, with what starting it afresh resets.
struct Checkpoint {
    std::uint64_t instruction = 0;
    std::size_t inputs_given = 0;  // the recorded inputs before it
    std::uint64_t opcodes[256] = {};
    GuestTimeCounts time;
    GuestClock clock;
    CpuState registers{};
    bool waits_for_key = false;
    ServicesState services;
    SharedPages memory;
    SharedPages rest;  // the -x block: CPU, devices, VGA, sound
    std::vector<std::uint8_t> byte_uses;  // the byte map's, under -m
};

std::vector<Checkpoint> checkpoints;
std::uint64_t spacing = FIRST_CHECKPOINT_SPACING;
std::size_t memory_limit = CHECKPOINT_MEMORY_LIMIT;
std::size_t bytes_kept = 0;

bool a_file_is_open()
{
    for (unsigned n = 0; n < DosFiles::HANDLES; ++n)
        if (pc_services->files.handle(n).kind == DosFiles::Kind::file)
            return true;
    return false;
}

// Pages shared between checkpoints count once.
void count_bytes_kept()
{
    std::unordered_set<const void*> seen;
    bytes_kept = 0;
    for (const Checkpoint& c : checkpoints)
        bytes_kept += sizeof c + c.memory.count_unseen(seen) + c.rest.count_unseen(seen) + c.byte_uses.size();
}

// Every other checkpoint dropped, the newest kept, and the spacing doubled.
void thin_checkpoints()
{
    std::vector<Checkpoint> kept;
    for (std::size_t n = checkpoints.size() % 2 == 0 ? 1 : 0; n < checkpoints.size(); n += 2)
        kept.push_back(std::move(checkpoints[n]));
    checkpoints = std::move(kept);
    count_bytes_kept();
    spacing *= 2;
}

// Where the record of inputs alone takes half the limit (a long run without -c): the older
// half of the checkpoints goes, with the inputs before the oldest one kept.
void give_up_oldest_history()
{
    checkpoints.erase(checkpoints.begin(), checkpoints.begin() + static_cast<std::ptrdiff_t>(checkpoints.size() / 2));
    const std::size_t dropped = checkpoints.front().inputs_given;
    forget_inputs_before(dropped);
    for (Checkpoint& c : checkpoints)
        c.inputs_given -= dropped;
    count_bytes_kept();
    // A replay from the oldest checkpoint gives back the console's last instructions too.
    history_begins_at = checkpoints.front().instruction + LAST_EXECUTED_LENGTH;
}

}  // namespace

void start_checkpoints(std::uint64_t first_spacing, std::size_t limit)
{
    forget_checkpoints();
    spacing = first_spacing;
    memory_limit = limit;
    next_checkpoint_at = guest_instructions + spacing;
}

void forget_checkpoints()
{
    history_begins_at = 0;
    checkpoints.clear();
    bytes_kept = 0;
    next_checkpoint_at = UINT64_MAX;
}

void drop_checkpoints_after(std::uint64_t last)
{
    std::erase_if(checkpoints, [&](const Checkpoint& c) { return c.time.instructions > last; });
    count_bytes_kept();
}

void take_checkpoint()
{
    if (!can_replay() || pc_board == nullptr || pc_services == nullptr) {
        forget_checkpoints();
        return;
    }
    sync_engine_counts();
    next_checkpoint_at = guest_instructions + spacing;
    // A replay passes the checkpoints it finds again: they stay as they were.
    if ((!checkpoints.empty() && checkpoints.back().instruction >= instruction_count) || a_file_is_open())
        return;
    Checkpoint c;
    c.instruction = instruction_count;
    c.inputs_given = recorded_input_position();
    std::copy(std::begin(opcode_counts), std::end(opcode_counts), c.opcodes);
    c.time = guest_time_counts();
    c.clock = guest_clock();
    c.registers = cpu;
    c.waits_for_key = cpu_waits_for_key;
    const PcServices& pc = *pc_services;
    c.services = {pc.arena, pc.bios, pc.process, pc.console, {}, pc.awaiting_key};
    for (unsigned n = 0; n < DosFiles::HANDLES; ++n)
        c.services.handles[n] = pc_services->files.handle(n);
    const Checkpoint* before = checkpoints.empty() ? nullptr : &checkpoints.back();
    c.memory = SharedPages(guest_memory, GUEST_MEMORY_SIZE, before ? &before->memory : nullptr);
    const std::vector<std::uint8_t> rest = pc_snapshot_block();
    c.rest = SharedPages(rest.data(), rest.size(), before ? &before->rest : nullptr);
    c.byte_uses = program_byte_uses();
    bytes_kept += sizeof c + c.memory.new_bytes() + c.rest.new_bytes() + c.byte_uses.size();
    checkpoints.push_back(std::move(c));
    if (bytes_kept + recorded_input_bytes() > memory_limit && checkpoints.size() > 1) {
        thin_checkpoints();
        next_checkpoint_at = guest_instructions + spacing;
    }
    if (recorded_input_bytes() > memory_limit / 2 && checkpoints.size() > 1)
        give_up_oldest_history();
}

void resume_from_checkpoint_before(std::uint64_t target)
{
    const auto after = std::find_if(checkpoints.begin(), checkpoints.end(), [&](const Checkpoint& c) {
        return c.instruction + LAST_EXECUTED_LENGTH > target;
    });
    if (after == checkpoints.begin() || pc_board == nullptr || pc_services == nullptr)
        return;
    const Checkpoint& c = *std::prev(after);
    // The clock first, so that the devices' times come back unshifted.
    guest_clock() = c.clock;
    return_to_guest_time(c.time);
    instruction_count = c.instruction;
    std::copy(std::begin(c.opcodes), std::end(c.opcodes), opcode_counts);
    c.memory.copy_to(guest_memory);
    const std::vector<std::uint8_t> rest = c.rest.bytes();
    load_pc_snapshot_block(rest.data(), rest.size());
    route_vga_window(*pc_vga);
    forget_decoded_code();
    cpu = c.registers;
    cpu_waits_for_key = c.waits_for_key;
    restore_program_byte_uses(c.byte_uses);
    replay_inputs_from(c.inputs_given);
    PcServices& pc = *pc_services;
    pc.arena = c.services.arena;
    pc.bios = c.services.bios;
    pc.process = c.services.process;
    pc.console = c.services.console;
    pc.awaiting_key = c.services.awaiting_key;
    pc.files.close_files();
    for (unsigned n = 0; n < DosFiles::HANDLES; ++n)
        pc.files.handle(n) = c.services.handles[n];
}

std::size_t checkpoints_kept() { return checkpoints.size(); }

std::size_t checkpoint_bytes() { return bytes_kept; }

std::uint64_t checkpoint_spacing() { return spacing; }
