#include "app/recorded_inputs.h"

#include <algorithm>
#include <deque>

#include "app/pc_run_step.h"
#include "app/time_checkpoints.h"
#include "bios/bios_data_area.h"
#include "cpu/engine/execute.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/write_log.h"
#include "cpu/engine/pc_state.h"
#include "cpu/x86/pc_interface.h"
#include "debugger/register_table.h"
#include "debugger/time_travel.h"
#include "devices/guest_clock.h"

namespace {

enum class InputKind : std::uint8_t { host_time, key_byte, console_register, console_byte };

// Sixteen bytes: a count needs far fewer than 56 bits.
struct RecordedInput {
    std::uint64_t at : 56;  // guest_instructions
    std::uint64_t kind : 8;
    // Host time in nanoseconds since guest time 0, the key's byte, or a console change:
    // the register's number or the byte's address above, the value in the low 32 bits.
    std::int64_t value;
};

std::int64_t change_value(std::uint32_t where, std::uint32_t value)
{
    return static_cast<std::int64_t>(std::uint64_t{where} << 32 | value);
}

// A change the console made, made again; memory changed under the decoded blocks.
void make_change_again(InputKind kind, std::int64_t packed)
{
    const auto where = static_cast<std::uint32_t>(static_cast<std::uint64_t>(packed) >> 32);
    const auto value = static_cast<std::uint32_t>(packed);
    if (kind == InputKind::console_register) {
        register_numbered(where).set(value);
        return;
    }
    guest_memory[where % GUEST_MEMORY_SIZE] = static_cast<std::uint8_t>(value);
    forget_decoded_code();
    take_followed_values();
}
static_assert(sizeof(RecordedInput) == 16);

struct StartInputs {
    GuestClock clock;
    std::uint32_t ticks = 0;
    CalendarDate date{};
};

std::optional<StartInputs> start;
// A deque grows without copying or reserving twice what it holds.
std::deque<RecordedInput> inputs;
std::size_t next = 0;  // the first input not yet given to the machine
// How far the live run went: up to there the record holds every input, and the absence
// of one (no reading followed) is part of it too.
std::uint64_t recorded_to = 0;

bool recording() { return can_replay() && pc_board != nullptr; }

void record(InputKind kind, std::int64_t value)
{
    if (replaying_inputs()) {
        // The guest is given something the old future did not have: that future is gone.
        inputs.resize(next);
        drop_checkpoints_after(guest_instructions);
    }
    recorded_to = guest_instructions;
    inputs.push_back({guest_instructions, static_cast<std::uint64_t>(kind), value});
    next = inputs.size();
}

}  // namespace

void record_start_inputs()
{
    forget_recorded_inputs();
    if (pc_board == nullptr || pc_services == nullptr)
        return;
    start = StartInputs{guest_clock(), bda_tick_count(guest_memory), pc_services->bios.date};
}

void give_start_clock_again()
{
    if (start)
        guest_clock() = start->clock;
}

void give_start_inputs_again()
{
    if (!start || pc_services == nullptr)
        return;
    bda_set_tick_count(guest_memory, start->ticks);
    pc_services->bios.date = start->date;
}

void forget_recorded_inputs()
{
    inputs.clear();
    inputs.shrink_to_fit();  // a long record's memory goes back at once
    next = 0;
    recorded_to = 0;
}

void forget_inputs_before(std::size_t position)
{
    position = std::min(position, next);
    inputs.erase(inputs.begin(), inputs.begin() + static_cast<std::ptrdiff_t>(position));
    next -= position;
    start.reset();
}

std::size_t recorded_input_position() { return next; }

void replay_inputs_from(std::size_t position) { next = std::min(position, inputs.size()); }

bool replaying_inputs() { return next < inputs.size() || guest_instructions < recorded_to; }

void inputs_recorded_to_here()
{
    if (!replaying_inputs())
        recorded_to = guest_instructions;
}

// A halted CPU's sleep between two inputs at one count ended at each reading of the
// forward run: one is given per stretch, as that run took them.
void take_inputs_due()
{
    GuestClock& clock = pc_board->clock();
    if (!recording() && (!inputs.empty() || recorded_to != 0))
        forget_recorded_inputs();
    if (replaying_inputs()) {
        while (next < inputs.size() && inputs[next].at <= guest_instructions) {
            const RecordedInput& input = inputs[next++];
            const auto kind = static_cast<InputKind>(input.kind);
            if (kind == InputKind::key_byte) {
                pc_board->keyboard().feed(static_cast<std::uint8_t>(input.value));
                continue;
            }
            if (kind != InputKind::host_time) {
                make_change_again(kind, input.value);
                continue;
            }
            clock.follow_host(input.value);
            if (cpu_halted)
                return;
        }
        // Under host time a halted CPU wakes only at a reading: one that has none at its
        // count (a record that no longer fits the machine) goes on from the host's clock.
        if (!cpu_halted || clock.counts_instructions())
            return;
        inputs.resize(next);
        drop_checkpoints_after(guest_instructions);
        recorded_to = guest_instructions;
    }
    if (clock.counts_instructions())
        return;
    const std::int64_t host = clock.read_host();
    if (cpu_halted || host - clock.last_host_reading() >= HOST_READING_SPACING_NS) {
        clock.follow_host(host);
        if (recording())
            record(InputKind::host_time, host);
    }
}

std::int64_t recorded_sleep_ns()
{
    if (next >= inputs.size() || inputs[next].at != guest_instructions ||
        static_cast<InputKind>(inputs[next].kind) != InputKind::host_time)
        return 0;
    return std::max<std::int64_t>(0, inputs[next].value - pc_board->clock().last_host_reading());
}

std::optional<std::uint64_t> next_input_at()
{
    if (next >= inputs.size())
        return std::nullopt;
    return std::uint64_t{inputs[next].at};
}

void give_key_byte(std::uint8_t code)
{
    if (pc_board == nullptr)
        return;
    if (recording())
        record(InputKind::key_byte, code);
    pc_board->keyboard().feed(code);
}

void record_console_change_now(ConsoleChange change, std::uint32_t where, std::uint32_t value)
{
    if (recording())
        record(change == ConsoleChange::register_value ? InputKind::console_register : InputKind::console_byte,
               change_value(where, value));
}

std::size_t recorded_input_bytes() { return inputs.size() * sizeof(RecordedInput); }

std::size_t recorded_inputs() { return inputs.size(); }
