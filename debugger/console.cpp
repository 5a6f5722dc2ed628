#include "debugger/console.h"

#include <cstdio>
#include <string>

#include "debugger/console_reads.h"
#include "debugger/debug_point_commands.h"
#include "debugger/disasm/listing.h"
#include "debugger/help_texts.h"
#include "app/host_events.h"
#include "debugger/register_table.h"
#include "debugger/run_commands.h"
#include "cpu/engine/run_flags.h"
#include "cpu/engine/run_stats.h"
#include "app/shutdown.h"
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

void skip_instruction() { cpu.IP = static_cast<std::uint16_t>(cpu.IP + current_length); }

void jump()
{
    std::fputs(NEW_ADDRESS_PROMPT, stdout);
    read_number_or_end(4, cpu.IP);
    discard_rest_of_line();
}

void go()
{
    request_run({RunKind::free});
    command_buffer.clear();
}

void run_to_address()
{
    std::fputs(NEW_ADDRESS_PROMPT, stdout);
    read_number_or_end(4, run_target);
    discard_rest_of_line();
    request_run({RunKind::to_target});
}

void toggle_messages()
{
    messages_on = 1 - messages_on;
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
}

// 128 bytes from DS:memory_offset. Near the end of the segment the labels reach five
// digits and the bytes come from the next 64 KB, not from DS:0000.
void display_memory()
{
    std::fputs(MEMORY_ADDRESS_PROMPT, stdout);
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

void help()
{
    print_console_help();
    std::string ignored;
    read_line_or_end(ignored);
}

void quit()
{
    stop_request = 1;
    end_sequence();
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
    else
        entry->set(value);
}

struct Command {
    const char* word;
    const char* long_word;  // null when the command has one word only
    void (*carry_out)();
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
    {"wl", nullptr, list_watches_command},
    {"wc", nullptr, clear_watches_command},
    {"p", "proceed", proceed_command},
    {"c", "count", count_command},
    {"l", "last", last_command},
};

}  // namespace

// The x87 stack from ST0 down, once anything is on it: its registers that are not empty.
void print_x87_stack()
{
    bool any = false;
    for (unsigned i = 0; i < 8; ++i) {
        const unsigned r = physical_index(x87_unit, i);
        if (((x87_unit.tags >> (2 * r)) & 3) == static_cast<unsigned>(Tag::empty))
            continue;
        std::printf("%sST%u=%.10Lg", any ? " " : "", i, x87_unit.registers[r]);
        any = true;
    }
    if (any)
        std::printf("\n");
}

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
    print_x87_stack();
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
}

std::optional<RunRequest> console_step()
{
    show_host_state(HostState::debugger);
    current_length = list_instructions();
    print_registers();
    std::fputs("Zembo :->", stdout);
    read_line_or_end(command_buffer);
    carry_out_command(command_buffer);
    // The window beside the terminal shows what the command changed.
    host_backend().present_frame();
    return take_run_request();
}
