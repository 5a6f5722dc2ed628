#include "debugger/console.h"

#include <cstdio>
#include <string>

#include "debugger/console_reads.h"
#include "debugger/debug_point_commands.h"
#include "debugger/disasm/listing.h"
#include "debugger/help_texts.h"
#include "debugger/instruction_stops.h"
#include "debugger/pc_views.h"
#include "debugger/pixel_report.h"
#include "debugger/register_table.h"
#include "debugger/run_commands.h"
#include "debugger/source_view.h"
#include "debugger/time_travel.h"
#include "debugger/trace_file.h"
#include "debugger/who_wrote.h"
#include "cpu/engine/run_flags.h"
#include "cpu/engine/run_stats.h"
#include "cpu/engine/execute.h"
#include "cpu/engine/pc_state.h"
#include "cpu/engine/machine_kind.h"
#include "cpu/x87/fpu_state.h"
#include "cpu/engine/memory.h"
#include "host/backend.h"

namespace {

constexpr const char* NEW_ADDRESS_PROMPT = "Nouvelle adresse : ";
constexpr const char* MEMORY_ADDRESS_PROMPT = "Entrer l'adresse memoire : ";

// The debugger's view of memory: DS:offset with the offset not reduced to 16 bits, the
// linear address wrapped at 1 MB like every guest address.
std::uint32_t data_address(std::uint32_t offset) { return linear_address(cpu.DS, offset); }

// The offset of the last "run", kept for a "run" whose offset cannot be read.
std::uint16_t run_target = 0;

// IP as the console left it, an input of the run's record.
void note_ip_change()
{
    note_console_change(ConsoleChange::register_value, register_number(*find_register("IP")), cpu.IP);
}

void skip_instruction()
{
    cpu.IP = static_cast<std::uint16_t>(cpu.IP + current_length);
    note_ip_change();
}

void jump()
{
    std::fputs(NEW_ADDRESS_PROMPT, stdout);
    read_number_or_end(4, cpu.IP);
    discard_rest_of_line();
    note_ip_change();
}

void go()
{
    request_run({RunKind::free});
    command_buffer.clear();
}

void run_to_address()
{
    std::fputs(NEW_ADDRESS_PROMPT, stdout);
    if (const std::optional<LabelAddress> label = take_label())
        run_target = label->offset;
    else
        read_number_or_end(4, run_target);
    discard_rest_of_line();
    RunRequest request{RunKind::to_target};
    request.target = run_target;
    request_run(request);
}

// Without -x "o" only flips messages_on, which every run sets again; with -x it turns
// the stop messages off and on, and runs leave that as it is.
void toggle_messages()
{
    if (machine_kind == MachineKind::pc) {
        stop_messages_shown = !stop_messages_shown;
        messages_on = stop_messages_shown ? 1 : 0;
    } else {
        messages_on = 1 - messages_on;
    }
    std::fputs(messages_on ? "Messages actives\n" : "Messages desactives\n", stdout);
}

// Stores into guest_memory itself: the debugger's poke is not a guest write.
void enter_byte()
{
    std::fputs(MEMORY_ADDRESS_PROMPT, stdout);
    read_number_or_end(4, memory_offset);
    const std::uint32_t address = data_address(memory_offset);
    std::printf("(%04X) = %02X\n", static_cast<unsigned>(memory_offset),
                static_cast<unsigned>(guest_memory[address]));
    std::fputs("Entrer la nouvelle valeur : ", stdout);
    read_number_or_end(2, guest_memory[address]);
    discard_rest_of_line();
    note_console_change(ConsoleChange::memory_byte, address, guest_memory[address]);
}

// With -x: SSSS:OOOO or an offset in DS, 128 bytes as a hex dump with the characters,
// wrapping within the segment.
void display_pc_memory()
{
    GuestAddress address{cpu.DS, static_cast<std::uint16_t>(memory_offset)};
    if (!read_address_or_report(cpu.DS, address))
        return;
    discard_rest_of_line();
    memory_offset = address.offset;
    std::fputs(memory_dump(address.segment, address.offset, 8).c_str(), stdout);
}

// 128 bytes from DS:memory_offset. Near the end of the segment the labels reach five
// digits and the bytes come from the next 64 KB, not from DS:0000.
void display_memory()
{
    std::fputs(MEMORY_ADDRESS_PROMPT, stdout);
    if (machine_kind == MachineKind::pc) {
        display_pc_memory();
        return;
    }
    read_number_or_end(4, memory_offset);
    for (std::uint32_t k = 0; k < 128; k += 16) {
        const std::uint32_t offset = memory_offset + k;
        std::printf("(%04X) = ", static_cast<unsigned>(offset));
        for (std::uint32_t i = 0; i < 16; ++i)
            std::printf("%02X", static_cast<unsigned>(read_byte(data_address(offset + i))));
        std::fputs("\n", stdout);
    }
    discard_rest_of_line();
}

// With -x: ten instructions from an address (CS by default); CS:IP stays.
void unassemble()
{
    if (machine_kind != MachineKind::pc)
        return;  // a line the machine without -x has no command for
    std::fputs("Adresse a desassembler : ", stdout);
    GuestAddress address{};
    if (!read_address_or_report(cpu.CS, address))
        return;
    discard_rest_of_line();
    std::uint16_t offset = address.offset;
    for (int line = 0; line < 10; ++line) {
        const bool current = address.segment == cpu.CS && offset == cpu.IP;
        const ListedLine listed = list_one(address.segment, offset, current);
        std::fputs(with_source(address.segment, offset, listed.text).c_str(), stdout);
        offset = static_cast<std::uint16_t>(offset + listed.length);
    }
}

void help()
{
    print_console_help();
    std::string ignored;
    read_line_or_end(ignored);
}

void quit()
{
    stop_request = 1;
    request_session_end(RunResult::session_end);
}


// The name and the value may be typed on one line, like the address and value of "e".
void set_register()
{
    std::fputs("Registre : ", stdout);
    std::string name;
    read_word_or_end(name);
    const RegisterAccess* entry = find_register(name);
    if (entry == nullptr) {
        std::printf("Registre inconnu : %s\n", name.c_str());
        discard_rest_of_line();
        return;
    }
    std::printf("%s = %0*X\n", entry->name, entry->digits, static_cast<unsigned>(entry->get()));
    std::fputs("Nouvelle valeur : ", stdout);
    std::uint32_t value = 0;
    const bool read = read_number_or_end(entry->digits, value);
    discard_rest_of_line();
    if (!read)
        std::printf("Valeur illisible : %s inchange\n", entry->name);
    else if (value > entry->largest)
        std::printf("Valeur trop grande : %s vaut au plus %X, inchange\n", entry->name,
                    static_cast<unsigned>(entry->largest));
    else {
        entry->set(value);
        note_console_change(ConsoleChange::register_value, register_number(*entry), value);
    }
}

struct Command {
    const char* word;
    const char* long_word;  // null when the command has one word only
    void (*carry_out)();
    // A command that also takes a word on its line ("l 40"): given the rest of the line.
    void (*carry_out_with)(const std::string&) = nullptr;
};

// Tested in this order; the first whose word equals the line acts.
const Command commands[] = {
    {"n", "next", skip_instruction},
    {"j", "jump", jump},
    {"g", "go", go},
    {"r", "run", run_to_address},
    {"o", nullptr, toggle_messages},
    {"e", "enter", enter_byte},
    {"d", "display", display_memory},
    {"h", "help", help},
    {"q", "quit", quit},
    {"t", "trace", trace_command},
    {"x", "set", set_register},
    {"b", "break", toggle_breakpoint_command},
    {"bl", nullptr, list_breakpoints_command},
    {"bc", nullptr, clear_breakpoints_command},
    {"w", "watch", add_watch_command},
    {"wr", nullptr, add_read_watch_command},
    {"wl", nullptr, list_watches_command},
    {"wc", nullptr, clear_watches_command},
    {"p", "proceed", proceed_command},
    {"c", "count", count_command},
    {"l", "last", last_command, last_count_command},
    {"qui", "who", who_command},
    {"px", "pixel", pixel_command},
    {"f", "frame", frame_command},
    {"tf", "tracefile", trace_file_command},
    {"tfb", "tracefileback", trace_file_back_command},
    {"tb", "traceback", trace_back_command},
    {"fb", "frameback", frame_back_command},
    {"cb", "countback", count_back_command},
    {"gb", "goback", go_back_command},
    {"bi", nullptr, toggle_interrupt_stop_command},
    {"bp", nullptr, toggle_port_stop_command},
    {"br", nullptr, toggle_condition_stop_command},
    {"bq", nullptr, toggle_irq_stop_command},
    {"u", "unassemble", unassemble},
};

}  // namespace

namespace {

// The register lines are made by hand, not by printf: "t" prints them at every step, and
// printf's parsing of the format was half of a step's time.
class RegisterLine {
public:
    RegisterLine& name(const char* text)
    {
        line_ += text;
        return *this;
    }
    RegisterLine& hex(std::uint32_t value, int digits)
    {
        for (int k = digits - 1; k >= 0; --k)
            line_ += "0123456789ABCDEF"[(value >> (4 * k)) & 0xF];
        return *this;
    }
    RegisterLine& flags()
    {
        for (std::uint8_t bit : {cpu.OF, cpu.DF, cpu.IF, cpu.TF, cpu.SF, cpu.ZF, cpu.AF, cpu.PF, cpu.CF})
            line_ += static_cast<char>('0' + (bit & 1));
        return *this;
    }
    void print()
    {
        line_ += '\n';
        std::fputs(line_.c_str(), stdout);
    }

private:
    std::string line_;
};

}  // namespace

// With -x: the 32-bit registers, then the segments with FS and GS, IP and the FLAGS
// word, and the flags as without -x.
void print_pc_registers()
{
    RegisterLine general;
    const char* const names[] = {"EAX=", " EBX=", " ECX=", " EDX=", " ESP=", " EBP=", " ESI=", " EDI="};
    const unsigned order[] = {reg::AX, reg::BX, reg::CX, reg::DX, reg::SP, reg::BP, reg::SI, reg::DI};
    for (unsigned k = 0; k < 8; ++k)
        general.name(names[k]).hex(cpu_dword_register(cpu, order[k]), 8);
    general.print();
    RegisterLine segments;
    segments.name("DS=").hex(cpu.DS, 4).name(" ES=").hex(cpu.ES, 4).name(" SS=").hex(cpu.SS, 4);
    segments.name(" CS=").hex(cpu.CS, 4).name(" FS=").hex(ext.FS, 4).name(" GS=").hex(ext.GS, 4);
    segments.name(" IP=").hex(cpu.IP, 4).name(" FLAGS=").hex(cpu_flags_word(cpu), 4).name(" ").flags().print();
    sync_engine_counts();
    std::fputs(pc_time_line(instruction_count).c_str(), stdout);
    std::fputs(x87_block().c_str(), stdout);
}

void print_registers()
{
    if (machine_kind == MachineKind::pc) {
        print_pc_registers();
        return;
    }
    RegisterLine general;
    general.name("AX=").hex(cpu.AX, 4).name(" BX=").hex(cpu.BX, 4).name(" CX=").hex(cpu.CX, 4);
    general.name(" DX=").hex(cpu.DX, 4).name(" SP=").hex(cpu.SP, 4).name(" BP=").hex(cpu.BP, 4);
    general.name(" SI=").hex(cpu.SI, 4).name(" DI=").hex(cpu.DI, 4).print();
    // The flags in the order of their bits in the 8086 flags word, highest first.
    RegisterLine segments;
    segments.name("DS=").hex(cpu.DS, 4).name(" ES=").hex(cpu.ES, 4).name(" SS=").hex(cpu.SS, 4);
    segments.name(" CS=").hex(cpu.CS, 4).name(" ").flags().print();
}

void carry_out_command(const std::string& line)
{
    for (const Command& command : commands) {
        if (line == command.word || (command.long_word != nullptr && line == command.long_word)) {
            command.carry_out();
            return;
        }
    }
    // "word rest": only a command that takes a word on its line; one blank between them.
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos)
        return;
    const std::string word = line.substr(0, blank);
    for (const Command& command : commands) {
        const bool named = word == command.word || (command.long_word != nullptr && word == command.long_word);
        if (named && command.carry_out_with != nullptr) {
            command.carry_out_with(line.substr(blank + 1));
            return;
        }
    }
}

ConsoleOutcome console_step()
{
    current_length = list_instructions();
    print_registers();
    std::fputs("Zembo :->", stdout);
    try {
        // A click on the picture while the prompt waits is answered as a command.
        take_picture_clicks(true);
        read_line_or_end(command_buffer);
        const std::optional<PicturePoint> click = take_prompt_click();
        take_picture_clicks(false);
        if (click)
            report_pixel(*click);
        else
            carry_out_command(command_buffer);
    } catch (const ConsoleInputEnded&) {
        take_picture_clicks(false);
        take_run_request();
        return {std::nullopt, RunResult::end_of_input};
    }
    // The window beside the terminal shows what the command changed.
    host_backend().present_frame();
    return take_console_outcome();
}
