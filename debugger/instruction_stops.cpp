/*
 * Holds four lists of places where a run may stop: software interrupts, ports, register conditions
 * and IRQs. The toggle functions parse a request and add or remove an entry, and the command
 * functions ask for its text at the console. During a run, instruction_stop_met checks the first
 * three lists and irq_stop_met the fourth. The last check leaves its message in `met` and its kind
 * in `met_at_irq`, where the print and query functions find them. arm_instruction_stops has to run
 * before the checks, because it records how each condition stands and whether IRQ stops count.
 */
#include "debugger/instruction_stops.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/engine/machine_kind.h"
#include "cpu/engine/memory.h"
#include "debugger/console_reads.h"
#include "debugger/debug_point_texts.h"
#include "debugger/register_table.h"

namespace {

// Without `ah` the stop matches whatever AH holds. Equality covers both fields, so "21" and "21
// 4C" are two separate stops and toggling one leaves the other alone.
struct InterruptStop {
    std::uint8_t vector;
    std::optional<std::uint8_t> ah;
    bool operator==(const InterruptStop&) const = default;
};

enum class Comparison : std::uint8_t { equal, not_equal, below, above };

// `text` is also the stop's identity when it is toggled: "AX=13" and "AX=0013" test the same thing
// but are two entries.
struct ConditionStop {
    std::string text;  // as given, upper case
    const RegisterAccess* reg;
    Comparison comparison;
    std::uint32_t value;
    // A stop is met on the change from false to true, so the previous result has to be kept here
    // between two checks.
    bool held = false;  // before the last instruction

    // The comparison is unsigned: a register holding FFFF is above 0, not below it.
    bool holds() const
    {
        const std::uint32_t now = reg->get();
        switch (comparison) {
        case Comparison::equal: return now == value;
        case Comparison::not_equal: return now != value;
        case Comparison::below: return now < value;
        case Comparison::above: return now > value;
        }
        return false;
    }
};

std::vector<InterruptStop> interrupt_stops;
std::vector<std::uint16_t> port_stops;
std::vector<ConditionStop> condition_stops;
std::vector<unsigned> irq_stops;
// False until a run that is not a trace arms it, so IRQ stops have no effect before
// arm_instruction_stops is called.
bool irq_stops_armed = false;
// Empty means that the last check met nothing; both checks clear it first and derive their result
// from it.
std::string met;
bool met_at_irq = false;

// The PC has the master PIC alone: IRQ 8-15 never come.
constexpr unsigned LAST_IRQ = 7;

// Returns true when the item was added, false when it was removed. An item is added only when it
// is not found, so a list holds no duplicates, and the remaining entries keep the order in which
// they were set.
template <class T>
bool toggle(std::vector<T>& list, const T& item)
{
    const auto found = std::find(list.begin(), list.end(), item);
    if (found != list.end()) {
        list.erase(found);
        return false;
    }
    list.push_back(item);
    return true;
}

// `digits` is a minimum width: a larger value is written in full, and the buffer has room for the
// eight digits of any 32-bit value.
std::string hex(std::uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
    return text;
}

std::string interrupt_text(const InterruptStop& stop)
{
    return "INT " + hex(stop.vector, 2) + (stop.ah ? " AH=" + hex(*stop.ah, 2) : "");
}

// The instruction at CS:IP after its prefixes: its opcode and the byte after it.
struct NextInstruction {
    std::uint8_t opcode, operand;
};

// The segment overrides, the operand and address size prefixes (66, 67), LOCK (F0) and the repeat
// prefixes (F2, F3).
bool is_prefix(std::uint8_t b)
{
    return b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0x64 || b == 0x65 || b == 0x66 || b == 0x67 ||
           b == 0xF0 || b == 0xF2 || b == 0xF3;
}

NextInstruction next_instruction()
{
    // Sixteen bits wide, so that stepping past FFFF wraps to 0 within the code segment; the cast
    // on ip + 1 below does the same for the operand.
    std::uint16_t ip = cpu.IP;
    // On the PC, F3 6E yields opcode 6E, so a repeated OUTS is recognised as a port access. Other
    // machines take the first byte as the opcode. The limit of 14 leaves one byte for the opcode
    // in x86's 15-byte maximum and ends the loop when memory is filled with prefix bytes.
    for (int k = 0; k < 14 && machine_kind == MachineKind::pc && is_prefix(read_byte(linear_address(cpu.CS, ip))); ++k)
        ++ip;
    return {read_byte(linear_address(cpu.CS, ip)), read_byte(linear_address(cpu.CS, static_cast<std::uint16_t>(ip + 1)))};
}

// The port an IN, OUT, INS or OUTS at CS:IP uses, if it is one.
std::optional<std::uint16_t> port_of(const NextInstruction& next)
{
    switch (next.opcode) {
    // These forms carry the port in the byte after the opcode, so it lies between 0 and FF. The
    // forms below take it from DX, which is read before the instruction runs and so is still the
    // value it will use.
    case 0xE4: case 0xE5: case 0xE6: case 0xE7: return next.operand;
    case 0xEC: case 0xED: case 0xEE: case 0xEF:
    case 0x6C: case 0x6D: case 0x6E: case 0x6F: return cpu.DX;
    default: return std::nullopt;
    }
}

std::optional<std::uint8_t> vector_of(const NextInstruction& next)
{
    if (next.opcode == 0xCD)
        return next.operand;
    // CC is the one-byte form of INT 3, so a stop on vector 3 catches both CC and CD 03.
    if (next.opcode == 0xCC)
        return 3;
    return std::nullopt;
}

std::string here() { return linear_with_offset(linear_address(cpu.CS, cpu.IP), cpu.CS); }

std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 0x20);
    return text;
}

}  // namespace

// IRQ stops are not counted: they are checked by irq_stop_met when an interrupt is taken, so a
// list holding only those gives false here.
bool instruction_stops_set()
{
    return !instruction_stops_suspended && (!interrupt_stops.empty() || !port_stops.empty() || !condition_stops.empty());
}

bool any_instruction_stop()
{
    return !interrupt_stops.empty() || !port_stops.empty() || !condition_stops.empty() || !irq_stops.empty();
}

bool irq_stops_set() { return irq_stops_armed && !instruction_stops_suspended && !irq_stops.empty(); }

// `met_at_irq` becomes true even when the IRQ is not in the list, so it says something about a
// stop only after this has returned true.
bool irq_stop_met(int irq)
{
    met.clear();
    met_at_irq = true;
    if (std::find(irq_stops.begin(), irq_stops.end(), static_cast<unsigned>(irq)) != irq_stops.end())
        met = "Arret sur l'IRQ " + hex(static_cast<std::uint32_t>(irq), 1) + " en " + here() + "\n";
    return !met.empty();
}

// With "AX=0013" set and AX already 0013, `held` becomes true here, and the run stops only once AX
// has changed and come back to 0013.
void arm_instruction_stops(bool tracing)
{
    irq_stops_armed = !tracing;
    for (ConditionStop& stop : condition_stops)
        stop.held = stop.holds();
}

bool instruction_stop_met()
{
    met.clear();
    met_at_irq = false;
    // The loop goes on after a condition is met so that every `held` is brought up to date; a
    // skipped one would seem to become true at the next check. The first one met, in the order
    // they were set, gives the message.
    for (ConditionStop& stop : condition_stops) {
        const bool holds = stop.holds();
        if (holds && !stop.held && met.empty())
            met = "Condition " + stop.text + " remplie en " + here() + "\n";
        stop.held = holds;
    }
    // A condition takes precedence over an INT or port stop at the same instruction, and the bytes
    // at CS:IP are then not examined.
    if (!met.empty())
        return true;
    const NextInstruction next = next_instruction();
    if (const std::optional<std::uint8_t> vector = vector_of(next)) {
        const std::uint8_t ah = static_cast<std::uint8_t>(cpu.AX >> 8);
        // There is no early exit, so when both "21" and "21 4C" match, the one set later gives the
        // message.
        for (const InterruptStop& stop : interrupt_stops)
            if (stop.vector == *vector && (!stop.ah || *stop.ah == ah))
                met = "Arret sur " + interrupt_text(stop) + " en " + here() + "\n";
    }
    if (const std::optional<std::uint16_t> port = port_of(next))
        if (std::find(port_stops.begin(), port_stops.end(), *port) != port_stops.end())
            met = "Arret sur le port " + hex(*port, 4) + " en " + here() + "\n";
    return !met.empty();
}

// Takes the place of a check's result: no list is involved, and the message is printed by the same
// functions as any other stop's.
void note_runaway_stop()
{
    met = "IP hors du programme en " + here() + ", hors d'un gestionnaire d'interruption\n";
    met_at_irq = false;
}

bool instruction_stop_entered_irq() { return met_at_irq; }

void print_instruction_stop() { std::fputs(met.c_str(), stdout); }

const std::string& instruction_stop_message() { return met; }

bool toggle_interrupt_stop(const std::string& text)
{
    // One or two words of one or two hex digits each: "1FF" is no vector.
    std::istringstream words(text);
    // "21 4C" gives 21 and 4C, a stop on INT 21 with AH=4C. Empty text or a third word is refused
    // before the list is touched.
    std::vector<std::uint8_t> numbers;
    for (std::string word; words >> word;) {
        // Checking the characters and the length first means that std::stoul cannot throw and that
        // its result fits in a byte.
        if (word.size() > 2 || word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        numbers.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
    }
    if (numbers.empty() || numbers.size() > 2)
        return false;
    InterruptStop stop{numbers[0], std::nullopt};
    if (numbers.size() == 2)
        stop.ah = numbers[1];
    const bool now_set = toggle(interrupt_stops, stop);
    std::printf("Arret sur %s %s\n", interrupt_text(stop).c_str(), now_set ? "pose" : "enleve");
    return true;
}

// Any 16-bit value is a port, so this one has nothing to refuse and returns true in both
// directions of the toggle.
bool toggle_port_stop(std::uint16_t port)
{
    const bool now_set = toggle(port_stops, port);
    std::printf("Arret sur le port %s %s\n", hex(port, 4).c_str(), now_set ? "pose" : "enleve");
    return true;
}

bool toggle_condition_stop(const std::string& given)
{
    // "cx<10" becomes "CX<10": the operator is at 2, the register name is "CX" and the value is
    // 10h, or 16. Upper case also makes "ax=13" and "AX=13" the same entry.
    const std::string text = upper(given);
    const std::size_t at = text.find_first_of("=!<>");
    if (at == std::string::npos || at == 0)
        return false;
    // The stop keeps this pointer, so what it points to has to live as long as the entry in the
    // list.
    const RegisterAccess* reg = find_register(text.substr(0, at));
    if (reg == nullptr)
        return false;
    Comparison comparison = Comparison::equal;
    std::size_t value_at = at + 1;
    // The only two-character operator is tested first; a lone "!" falls through to the last branch
    // and is refused.
    if (text.compare(at, 2, "!=") == 0) {
        comparison = Comparison::not_equal;
        value_at = at + 2;
    } else if (text[at] == '<') {
        comparison = Comparison::below;
    } else if (text[at] == '>') {
        comparison = Comparison::above;
    } else if (text[at] != '=') {
        return false;
    }
    const std::string digits = text.substr(value_at);
    char* end = nullptr;
    const unsigned long value = std::strtoul(digits.c_str(), &end, 16);
    // The empty case needs its own test because std::strtoul leaves `end` at the terminator for
    // "AX=" too. In "AX=13G", `end` stops at the G and the text is refused.
    if (digits.empty() || *end != '\0' || value > reg->largest)
        return false;
    const auto same = std::find_if(condition_stops.begin(), condition_stops.end(),
                                   [&](const ConditionStop& s) { return s.text == text; });
    if (same != condition_stops.end()) {
        condition_stops.erase(same);
        std::printf("Condition %s enlevee\n", text.c_str());
    } else {
        // `held` starts false; arm_instruction_stops sets it from the register when the next run
        // starts.
        condition_stops.push_back({text, reg, comparison, static_cast<std::uint32_t>(value)});
        std::printf("Condition %s posee\n", text.c_str());
    }
    return true;
}

bool toggle_irq_stop(unsigned irq)
{
    if (irq > LAST_IRQ)
        return false;
    const bool now_set = toggle(irq_stops, irq);
    std::printf("Arret sur l'IRQ %X %s\n", irq, now_set ? "pose" : "enleve");
    return true;
}

void toggle_irq_stop_command()
{
    if (machine_kind != MachineKind::pc) {
        std::fputs("Pas d'IRQ sans -x : la machine n'a pas de PIC\n", stdout);
        return;
    }
    std::fputs("IRQ : ", stdout);
    std::uint32_t irq = 0;
    const bool read = read_number_or_end(2, irq);
    discard_rest_of_line();
    // The order of the tests matters: after a failed read `irq` may still be 0, and toggling it
    // would set or clear a stop on IRQ 0.
    if (!read || !toggle_irq_stop(irq))
        std::fputs("IRQ invalide : de 0 a 7 (le PC n'a que le premier PIC)\n", stdout);
}

void toggle_interrupt_stop_command()
{
    std::fputs("Interruption (n [AH]) : ", stdout);
    std::string line;
    read_line_or_end(line);
    if (!toggle_interrupt_stop(line))
        std::fputs("Interruption illisible : n ou n AH en hexadecimal\n", stdout);
}

void toggle_port_stop_command()
{
    std::fputs("Port : ", stdout);
    std::uint32_t port = 0;
    const bool read = read_number_or_end(4, port);
    discard_rest_of_line();
    if (!read) {
        std::fputs("Port illisible : de 0 a FFFF en hexadecimal\n", stdout);
        return;
    }
    toggle_port_stop(static_cast<std::uint16_t>(port));
}

void toggle_condition_stop_command()
{
    std::fputs("Condition : ", stdout);
    std::string word;
    read_word_or_end(word);
    discard_rest_of_line();
    if (!toggle_condition_stop(word))
        std::fputs("Condition illisible : registre, =, !=, < ou >, valeur en hexadecimal (AX=0013)\n", stdout);
}

// Gives an empty string when nothing is set, so the heading appears only above at least one entry.
std::string instruction_stop_list_text()
{
    std::string text;
    for (const InterruptStop& stop : interrupt_stops)
        text += "  " + interrupt_text(stop) + "\n";
    for (const std::uint16_t port : port_stops)
        text += "  port " + hex(port, 4) + "\n";
    for (const ConditionStop& stop : condition_stops)
        text += "  " + stop.text + "\n";
    for (const unsigned irq : irq_stops)
        text += "  IRQ " + hex(irq, 1) + "\n";
    return text.empty() ? text : "Autres arrets :\n" + text;
}

// `met` is left as it is, so the message of the last stop can still be printed afterwards.
void clear_instruction_stops()
{
    interrupt_stops.clear();
    port_stops.clear();
    condition_stops.clear();
    irq_stops.clear();
}
