#include "dos/dos_console.h"

#include "bios/bios_data_area.h"
#include "bios/bios_keyboard.h"
#include "bios/video_bios.h"
#include "devices/guest_bytes.h"
#include "dos/pc_services.h"

namespace {

constexpr std::uint8_t BEL = 0x07, BS = 0x08, TAB = 0x09, LF = 0x0A, CR = 0x0D, ESC = 0x1B, DELETE = 0x7F;
constexpr std::size_t PRINTED_KEPT = 4096;
constexpr std::uint16_t TELETYPE_PAGE_AND_COLOUR = 0x0007;  // page 0; light grey in graphics modes
constexpr std::uint8_t TAB_STOP = 8;
constexpr std::size_t STANDARD_INPUT_LINE = 127;  // DOS's 128-byte buffer, less the CR

std::uint8_t guest_byte(const PcServices& pc, std::uint16_t segment, std::uint16_t offset)
{
    return pc.memory[linear_address(segment, offset) & (GUEST_MEMORY_BYTES - 1)];
}

void set_guest_byte(PcServices& pc, std::uint16_t segment, std::uint16_t offset, std::uint8_t value)
{
    pc.memory[linear_address(segment, offset) & (GUEST_MEMORY_BYTES - 1)] = value;
}

// The teletype as DOS's INT 29h calls it; a mode it cannot write in shows nothing.
void teletype(PcServices& pc, std::uint8_t c, ServiceRegisters& regs)
{
    ServiceRegisters call;
    call.ax = static_cast<std::uint16_t>(0x0E00 | c);
    call.bx = TELETYPE_PAGE_AND_COLOUR;
    video_bios_call(pc.memory, pc.board.vga(), call);
    regs.work_ticks += CONSOLE_CHARACTER_TICKS;
    std::string& printed = pc.console.printed;
    if (printed.size() >= PRINTED_KEPT)
        printed.erase(0, PRINTED_KEPT / 2);
    printed += static_cast<char>(c);
}

void print(PcServices& pc, std::uint8_t c, ServiceRegisters& regs)
{
    if (c != TAB) {
        teletype(pc, c, regs);
        return;
    }
    const std::uint8_t column = pc.memory[bda::CURSOR_POSITION];
    for (int n = TAB_STOP - column % TAB_STOP; n > 0; --n)
        teletype(pc, ' ', regs);
}

std::optional<std::uint8_t> take_character(PcServices& pc)
{
    if (const std::optional<std::uint8_t> scan = pc.console.pending_scan) {
        pc.console.pending_scan.reset();
        return scan;
    }
    ServiceRegisters call;
    call.ax = 0x0100;
    bios_keyboard_call(pc.memory, call);
    if (call.zf)
        return std::nullopt;
    call.ax = 0x0000;
    bios_keyboard_call(pc.memory, call);
    if (call.al() == 0)
        pc.console.pending_scan = call.ah();
    return call.al();
}

// AH = 01h, 07h, 08h: one character into AL, echoed by 01h.
ServiceOutcome read_character(PcServices& pc, ServiceRegisters& regs, bool echo)
{
    const std::optional<std::uint8_t> c = take_character(pc);
    if (!c)
        return ServiceOutcome::wait;
    regs.set_al(*c);
    if (echo)
        print(pc, *c, regs);
    return ServiceOutcome::done;
}

// AH = 06h: DL = FFh reads without waiting (ZF set and AL = 0 when nothing is there),
// any other DL is printed.
ServiceOutcome direct_console(PcServices& pc, ServiceRegisters& regs)
{
    const auto dl = static_cast<std::uint8_t>(regs.dx);
    if (dl != 0xFF) {
        print(pc, dl, regs);
        regs.set_al(dl);
        return ServiceOutcome::done;
    }
    const std::optional<std::uint8_t> c = take_character(pc);
    regs.zf = !c;
    regs.set_al(c.value_or(0));
    return ServiceOutcome::done;
}

// Prints characters of the text at DS:DX from where the call left it: at most one call's
// worth, up to the end (count characters, or the first "$" when dollar_ended, at most
// one segment). Returns more when characters are left for the next call.
ServiceOutcome print_text(PcServices& pc, ServiceRegisters& regs, std::uint32_t count, bool dollar_ended)
{
    DosConsole& console = pc.console;
    const std::uint32_t text = linear_address(regs.ds, regs.dx);
    std::uint32_t k = 0;
    if (console.output && console.output->function == regs.ah() && console.output->text == text)
        k = console.output->done;
    console.output.reset();
    for (const std::uint32_t stop = k + CONSOLE_CHARACTERS_PER_CALL; k < count; ++k) {
        if (k == stop) {
            console.output = PendingOutput{regs.ah(), text, k};
            return ServiceOutcome::more;
        }
        const std::uint8_t c = guest_byte(pc, regs.ds, static_cast<std::uint16_t>(regs.dx + k));
        if (dollar_ended && c == '$')
            break;
        print(pc, c, regs);
    }
    return ServiceOutcome::done;
}

// AH = 09h: the text at DS:DX up to the first "$", at most one segment's worth.
ServiceOutcome print_dollar_string(PcServices& pc, ServiceRegisters& regs)
{
    const ServiceOutcome outcome = print_text(pc, regs, 0x10000, true);
    if (outcome == ServiceOutcome::done)
        regs.set_al('$');
    return outcome;
}

// The line editor of AH=0Ah and of standard input: keys until Enter, at most `room`
// characters (a key more rings the bell), BS takes one back, Escape starts again on a
// new line. True when Enter has come.
bool edit_line(PcServices& pc, std::size_t room, ServiceRegisters& regs)
{
    std::string& line = pc.console.line;
    while (const std::optional<std::uint8_t> c = take_character(pc)) {
        if (*c == 0) {
            take_character(pc);  // keys without ASCII edit DOS's template, which is not kept
            continue;
        }
        if (*c == CR) {
            print(pc, CR, regs);
            return true;
        }
        if (*c == BS || *c == DELETE) {
            if (!line.empty()) {
                line.pop_back();
                for (const std::uint8_t erase : {BS, static_cast<std::uint8_t>(' '), BS})
                    print(pc, erase, regs);
            }
        } else if (*c == ESC) {
            line.clear();
            for (const std::uint8_t cancel : {static_cast<std::uint8_t>('\\'), CR, LF})
                print(pc, cancel, regs);
        } else if (line.size() < room) {
            line += static_cast<char>(*c);
            print(pc, *c, regs);
        } else {
            print(pc, BEL, regs);
        }
    }
    return false;
}

// AH = 0Ah: DS:DX holds the room (with the CR) at 0; the count typed goes to 1, the
// characters and the CR from 2.
ServiceOutcome buffered_input(PcServices& pc, ServiceRegisters& regs)
{
    const std::uint32_t buffer = linear_address(regs.ds, regs.dx);
    const std::uint8_t room = guest_byte(pc, regs.ds, regs.dx);
    if (room == 0)
        return ServiceOutcome::done;
    DosConsole& console = pc.console;
    if (console.line_buffer != buffer) {
        console.line_buffer = buffer;
        console.line.clear();
        console.line_ready = false;
    }
    if (!edit_line(pc, room - 1u, regs))
        return ServiceOutcome::wait;
    const std::string& line = console.line;
    set_guest_byte(pc, regs.ds, static_cast<std::uint16_t>(regs.dx + 1), static_cast<std::uint8_t>(line.size()));
    for (std::size_t k = 0; k < line.size(); ++k)
        set_guest_byte(pc, regs.ds, static_cast<std::uint16_t>(regs.dx + 2 + k), static_cast<std::uint8_t>(line[k]));
    set_guest_byte(pc, regs.ds, static_cast<std::uint16_t>(regs.dx + 2 + line.size()), CR);
    console.line.clear();
    console.line_buffer.reset();
    return ServiceOutcome::done;
}

// AH = 0Ch: empties the keyboard buffer, then runs input function AL (01h, 06h, 07h,
// 08h, 0Ah); another AL only empties it.
ServiceOutcome flush_then_input(PcServices& pc, ServiceRegisters& regs)
{
    if (!pc.console.flushed) {
        pc.console.pending_scan.reset();
        while (take_character(pc)) {
        }
        pc.console.pending_scan.reset();
    }
    const std::uint8_t function = regs.al();
    if (function != 0x01 && function != 0x06 && function != 0x07 && function != 0x08 && function != 0x0A) {
        regs.set_al(0);
        return ServiceOutcome::done;
    }
    ServiceRegisters inner = regs;
    inner.set_ah(function);
    const ServiceOutcome outcome = dos_console_call(pc, inner);
    pc.console.flushed = outcome == ServiceOutcome::wait;
    const std::uint8_t ah = regs.ah();
    regs = inner;
    regs.set_ah(ah);
    return outcome;
}

}  // namespace

ServiceOutcome dos_console_call(PcServices& pc, ServiceRegisters& regs)
{
    switch (regs.ah()) {
    case 0x01:
        return read_character(pc, regs, true);
    case 0x02:
        print(pc, static_cast<std::uint8_t>(regs.dx), regs);
        regs.set_al(static_cast<std::uint8_t>(regs.dx));
        return ServiceOutcome::done;
    case 0x06:
        return direct_console(pc, regs);
    case 0x07:
    case 0x08:
        return read_character(pc, regs, false);
    case 0x09:
        return print_dollar_string(pc, regs);
    case 0x0A:
        return buffered_input(pc, regs);
    case 0x0B:
        regs.set_al(console_character_ready(pc) ? 0xFF : 0x00);
        return ServiceOutcome::done;
    case 0x0C:
        return flush_then_input(pc, regs);
    default:
        return ServiceOutcome::unsupported;
    }
}

ServiceOutcome fast_console_output(PcServices& pc, ServiceRegisters& regs)
{
    teletype(pc, regs.al(), regs);
    return ServiceOutcome::done;
}

ServiceOutcome console_write(PcServices& pc, ServiceRegisters& regs)
{
    const ServiceOutcome outcome = print_text(pc, regs, regs.cx, false);
    if (outcome == ServiceOutcome::done)
        regs.ax = regs.cx;
    return outcome;
}

ServiceOutcome console_read(PcServices& pc, std::uint16_t segment, std::uint16_t offset, std::uint16_t count,
                            ServiceRegisters& regs)
{
    DosConsole& console = pc.console;
    if (console.line_buffer)  // an AH=0Ah line left unfinished is given up
        console.line.clear();
    console.line_buffer.reset();
    if (!console.line_ready) {
        if (!edit_line(pc, STANDARD_INPUT_LINE, regs))
            return ServiceOutcome::wait;
        print(pc, LF, regs);
        console.line += "\r\n";
        console.line_ready = true;
    }
    const std::size_t taken = std::min<std::size_t>(count, console.line.size());
    for (std::size_t k = 0; k < taken; ++k)
        set_guest_byte(pc, segment, static_cast<std::uint16_t>(offset + k), static_cast<std::uint8_t>(console.line[k]));
    console.line.erase(0, taken);
    console.line_ready = !console.line.empty();
    regs.ax = static_cast<std::uint16_t>(taken);
    return ServiceOutcome::done;
}

bool console_character_ready(PcServices& pc)
{
    if (pc.console.pending_scan)
        return true;
    ServiceRegisters call;
    call.ax = 0x0100;
    bios_keyboard_call(pc.memory, call);
    return !call.zf;
}
