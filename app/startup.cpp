#include "app/startup.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/display_modes.h"
#include "debugger/console.h"
#include "debugger/console_input.h"
#include "app/guest_keys.h"
#include "debugger/help_texts.h"
#include "debugger/source_view.h"
#include "debugger/time_travel.h"
#include "app/joystick.h"
#include "app/main_loop.h"
#include "app/pc_run_step.h"
#include "app/recorded_inputs.h"
#include "app/run_loop.h"
#include "debugger/run_request.h"
#include "cpu/engine/run_stats.h"
#include "app/sound_output.h"
#include "app/statistics_file.h"
#include "app/text_screen.h"
#include "app/time_checkpoints.h"
#include "cpu/engine/byte_uses.h"
#include "cpu/engine/runaway.h"
#include "cpu/engine/cpu_state.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/machine_kind.h"
#include "cpu/x86/start.h"
#include "host/backend.h"
#include "host/clock.h"
#include "host/regular_file.h"
#include "devices/guest_clock.h"

namespace {

constexpr std::uint32_t LOAD_ADDRESS = LOAD_SEGMENT * 16 + 0x0100;

// The length of an open file, its read position left where it was.
long file_length(std::FILE* file)
{
    const long position = std::ftell(file);
    std::fseek(file, 0, SEEK_END);
    const long length = std::ftell(file);
    std::fseek(file, position, SEEK_SET);
    return length;
}

void apply_options(const Session& session, const CommandLine& line)
{
    if (line.pc)
        machine_kind = MachineKind::pc;
    if (session.cycles_per_ms != 0)
        guest_clock().use_instruction_count(session.cycles_per_ms);
    else if (session.is_batch())
        guest_clock().use_instruction_count(BATCH_INSTRUCTIONS_PER_MS);
}

bool pc_machine() { return machine_kind == MachineKind::pc; }

// Where the guest's first byte goes: 1586:0100, with -x 0190:0100.
std::uint32_t load_address() { return pc_machine() ? linear_address(PC_PSP_SEGMENT, 0x0100) : LOAD_ADDRESS; }

}  // namespace

void place_program(const Session& session)
{
    std::fill(std::begin(guest_memory), std::end(guest_memory), std::uint8_t{0});
    std::copy(session.program_image.begin(), session.program_image.end(), guest_memory + load_address());
    if (pc_machine()) {
        // DOS's files live in the guest's folder; the Sound Blaster is always there.
        prepare_pc_machine(session.program_name, true);
        start_sound_output(session);
        give_keys_to_guest();
    }
}

namespace {

// Loads the guest at 1586:0100 and prints the report lines; false, after the message,
// when the guest cannot be loaded.
bool load_guest(Session& session)
{
    const std::string& program_name = session.program_name;
    const OpenedFile opened = open_regular_file(program_name);
    std::FILE* file = opened.file;
    switch (opened.check) {
    case FileCheck::regular:
        break;
    case FileCheck::missing:
        std::printf("ERREUR : Le fichier %s n'existe pas...\n", program_name.c_str());
        return false;
    case FileCheck::unreadable:
        std::printf("ERREUR : Le fichier %s ne peut pas etre lu\n", program_name.c_str());
        return false;
    case FileCheck::directory:
    case FileCheck::not_regular:
        std::printf("ERREUR : %s est %s, pas un fichier\n", program_name.c_str(), file_kind_text(opened.check));
        return false;
    }
    // A stream whose length cannot be taken (a pipe) loads nothing.
    const long length = std::max(file_length(file), 0L);
    // A larger file would run past the end of the 1 MB memory; with -x, past its segment.
    const std::int32_t largest = pc_machine() ? LARGEST_PC_PROGRAM_SIZE : LARGEST_PROGRAM_SIZE;
    if (length > largest) {
        std::fclose(file);
        std::printf("ERREUR : Le fichier %s est trop grand (%d octets au plus)\n", program_name.c_str(), largest);
        return false;
    }
    session.program_image.resize(static_cast<std::size_t>(length));
    session.program_image.resize(std::fread(session.program_image.data(), 1, session.program_image.size(), file));
    std::fclose(file);
    const auto program_size = static_cast<std::int32_t>(length);
    session.program_size = program_size;
    place_program(session);
    record_start_inputs();
    if (session.byte_map)
        start_byte_uses(load_address(), static_cast<std::uint32_t>(program_size));
    if (session.runaway)
        watch_for_runaway(load_address(), static_cast<std::uint32_t>(program_size), linear_address(PC_PSP_SEGMENT, 0));

    std::printf("- Nom du programme : \"%s\"\n", program_name.c_str());
    std::printf("- Taille du fichier : %d octets", program_size);
    std::printf("\n");
    std::printf("Allocation de 1024Ko pour la memoire\n");
    return true;
}

// The guest's nasm listing, -l FILE or NAME.lst beside it: its labels and source lines
// in the console. Without one nothing is said, unless -l named a file that is not there.
void load_listing(const Session& session, const CommandLine& line)
{
    const bool named = !line.listing_file.empty();
    const std::string path = named ? line.listing_file : session.file_beside(".lst");
    const std::uint16_t segment = pc_machine() ? PC_PSP_SEGMENT : LOAD_SEGMENT;
    if (load_source_listing(path, segment))
        std::printf("- Listing : \"%s\", %zu etiquette(s)\n", path.c_str(), source_listing().labels.size());
    else if (named)
        std::printf("ERREUR : Le listing %s ne peut etre lu, les adresses restent sans source\n", path.c_str());
}

// Run twice when a stick is there, so a changing answer can print both messages or neither.
void report_joysticks()
{
    if (detect_joystick() == 1)
        std::printf("Joystick detecte\n");
    if (detect_joystick() == 2)
        std::printf("Joystick A detecte\nJoystick B detecte\n");
}

// End of input here, before the first listing, ends without a report, like the other
// early ends.
bool wait_for_enter()
{
    std::printf("\nPress a key to continue...\n");
    std::string ignored;
    return read_console_line(ignored);
}

RunResult hand_over_to_main_loop(Session& session)
{
    session.start_ms = clock_ms();
    switch_to_text_mode();
    if (pc_machine()) {
        reset_pc_registers();
    } else {
        cpu_reset();
        cpu.CX = static_cast<std::uint16_t>(session.program_size);
    }
    command_buffer.clear();
    // A batch run goes at once, as "go" would, and has no console to come back to.
    if (session.is_batch())
        return run_guest(session, RunRequest{});
    return main_loop(session);
}

}  // namespace

Session session_from(const CommandLine& line)
{
    Session session;
    session.program_name = line.file_name;
    session.no_joystick = line.no_joystick;
    session.vsync_requested = line.vsync_requested;
    if (line.frame_skip)
        session.frame_skip = *line.frame_skip;
    session.cycles_per_ms = line.cycles_per_ms.value_or(0);
    session.batch_instructions = line.batch_instructions.value_or(0);
    session.silence = line.silence;
    session.soundfont = line.soundfont;
    session.byte_map = line.byte_map && line.pc;
    session.runaway = line.runaway && line.pc;
    // Back in time needs runs that are functions of the count and of the recorded inputs:
    // the PC, with a console.
    history_kept = line.pc && !session.is_batch();
    record_console_change = record_console_change_now;
    if (history_kept)
        start_checkpoints(FIRST_CHECKPOINT_SPACING,
                          line.history_mb ? std::size_t{*line.history_mb} << 20 : CHECKPOINT_MEMORY_LIMIT);
    return session;
}

RunResult run_program(Session& session, const CommandLine& line, int argc)
{
    open_statistics_file();
    std::fill(std::begin(opcode_counts), std::end(opcode_counts), std::uint64_t{0});
    answer_screen_requests();

    for (const std::string& warning : line.warnings)
        std::fprintf(stderr, "%s\n", warning.c_str());
    apply_options(session, line);
    if (line.show_usage) {
        print_usage(line.program_path);
        // With arguments, only "-h" shows the usage: then it is what was asked for.
        return argc > 1 ? RunResult::usage_asked : RunResult::nothing_to_run;
    }
    if (!line.error.empty()) {
        std::printf("%s\n", line.error.c_str());
        return RunResult::nothing_to_run;
    }

    switch_to_text_mode();
    std::printf("\n");
    std::printf("Zembo %s \n", "0.07b");
    std::printf("----------- \n");
    if (!load_guest(session))
        return RunResult::nothing_to_run;
    load_listing(session, line);
    if (!session.no_joystick)
        report_joysticks();
    if (!session.is_batch()) {
        if (!wait_for_enter())
            return RunResult::end_of_input;
        print_debugger_help();
    }
    host_backend().set_state(HostState::debugger);
    return hand_over_to_main_loop(session);
}
