/*
 * Runs one DOS call by switching on AH. Vectors, dates, times and process settings are handled
 * here, on guest memory, the BIOS clock and pc.process, while console, file and memory functions
 * are handed on with the same registers. Results go back in regs; the returned outcome says
 * whether the call is done, the program ends, or, from a console call, it has to be made again. A
 * function without a case falls to refuse.
 */
#include "dos/dos_calls.h"

#include "bios/bios_data_area.h"
#include "devices/guest_bytes.h"
#include "dos/dos_errors.h"
#include "dos/dos_names.h"
#include "dos/pc_services.h"

namespace {

constexpr std::uint16_t DOS_VERSION = 0x0005;  // AL major, AH minor
constexpr std::uint8_t OEM_MICROSOFT = 0xFF;
constexpr std::uint8_t DRIVES = 3;  // A:, B: and C: as LASTDRIVE gives them
constexpr std::uint8_t INVALID = 0xFF;

// 00h-6Ch less the CP/M placeholders and the reserved numbers.
bool dos5_has(std::uint8_t function)
{
    return function <= 0x6C && function != 0x18 && function != 0x1D && function != 0x1E && function != 0x20 &&
           function != 0x61 && function != 0x6B;
}

// AH=18h, which DOS 5 lacks, just gets AL = 0 with CF left alone, while AH=5Bh is counted and
// fails with CF set.
ServiceOutcome refuse(PcServices& pc, ServiceRegisters& regs)
{
    if (!dos5_has(regs.ah())) {
        regs.set_al(0);
        return ServiceOutcome::done;
    }
    // Counted before AX is overwritten, as AH is the index; the test above keeps it at 6Ch or
    // below.
    ++pc.dos_calls_refused[regs.ah()];
    regs.cf = true;
    regs.ax = dos_error::INVALID_FUNCTION;
    return ServiceOutcome::done;
}

void get_date(PcServices& pc, ServiceRegisters& regs)
{
    const CalendarDate& date = pc.bios.date;
    regs.set_al(day_of_week(date));
    regs.cx = date.year;
    // Month in DH and day in DL: 25 December gives 0C19h.
    regs.dx = static_cast<std::uint16_t>(date.month << 8 | date.day);
}

void set_date(PcServices& pc, ServiceRegisters& regs)
{
    const CalendarDate asked{regs.cx, static_cast<std::uint8_t>(regs.dx >> 8), static_cast<std::uint8_t>(regs.dx)};
    const bool valid = valid_date(asked);
    // A rejected date leaves the clock as it was, and the guest learns of it from AL = FFh alone,
    // not from CF.
    if (valid)
        pc.bios.date = asked;
    regs.set_al(valid ? 0 : INVALID);
}

void get_time(PcServices& pc, ServiceRegisters& regs)
{
    // The time is derived from the BIOS tick count, so the hundredths move in steps of about 55 ms
    // and a time just set may read back slightly different.
    const TimeOfDay time = time_of_ticks(bda_tick_count(pc.memory));
    regs.cx = static_cast<std::uint16_t>(time.hours << 8 | time.minutes);
    regs.dx = static_cast<std::uint16_t>(time.seconds << 8 | time.hundredths);
}

void set_time(PcServices& pc, ServiceRegisters& regs)
{
    const TimeOfDay asked{static_cast<std::uint8_t>(regs.cx >> 8), static_cast<std::uint8_t>(regs.cx),
                          static_cast<std::uint8_t>(regs.dx >> 8), static_cast<std::uint8_t>(regs.dx)};
    // The fields are unsigned bytes, so upper bounds are enough; the tick count is written when
    // all four pass.
    const bool valid = asked.hours < 24 && asked.minutes < 60 && asked.seconds < 60 && asked.hundredths < 100;
    if (valid)
        bda_set_tick_count(pc.memory, ticks_of_time(asked));
    regs.set_al(valid ? 0 : INVALID);
}

void version(ServiceRegisters& regs)
{
    // AL = 1 asks for the version flag in BH: 0, DOS in conventional memory.
    regs.bx = regs.al() == 1 ? 0 : static_cast<std::uint16_t>(OEM_MICROSOFT << 8);
    // This has to follow the BX line, because it overwrites the AL tested there.
    regs.ax = DOS_VERSION;
    regs.cx = 0;  // BL:CX the user serial number
}

void break_and_boot(PcServices& pc, ServiceRegisters& regs)
{
    switch (regs.al()) {
    case 0x00:
        regs.dx = static_cast<std::uint16_t>((regs.dx & 0xFF00) | pc.process.break_check);
        return;
    case 0x01:
        // Bit 0 of DL decides: 1 turns the check on, 2 turns it off.
        pc.process.break_check = (regs.dx & 1) != 0;
        return;
    case 0x02: {
        // DL brings the new flag in and takes the old one out, so the old one is saved before the
        // change. DH is kept.
        const bool before = pc.process.break_check;
        pc.process.break_check = (regs.dx & 1) != 0;
        regs.dx = static_cast<std::uint16_t>((regs.dx & 0xFF00) | before);
        return;
    }
    case 0x05:
        // The boot drive is counted from 1, so C: is 3 here but 2 from AH=19h.
        regs.dx = static_cast<std::uint16_t>((regs.dx & 0xFF00) | (DOS_CURRENT_DRIVE + 1));
        return;
    case 0x06:
        regs.bx = 0x0005;  // 5.00
        regs.dx = 0x0000;  // revision 0, in conventional memory
        return;
    default:
        // An unknown subfunction is answered in AL, without CF and without being counted as
        // refused.
        regs.set_al(INVALID);
        return;
    }
}

}  // namespace

ServiceOutcome dos_call(PcServices& pc, ServiceRegisters& regs)
{
    // For AH=25h and 35h: each vector takes four bytes from address 0, so AL = 21h gives 84h.
    const std::uint32_t vector = regs.al() * 4u;
    switch (regs.ah()) {
    // Unlike 4Ch, this leaves return_code as it stands.
    case 0x00:
        return ServiceOutcome::end_program;
    case 0x4C:
        pc.process.return_code = regs.al();
        return ServiceOutcome::end_program;
    case 0x01:
    case 0x02:
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
        return dos_console_call(pc, regs);
    case 0x0D:  // nothing is cached
        return ServiceOutcome::done;
    case 0x0E:
        regs.set_al(DRIVES);  // only C: is there to be selected
        return ServiceOutcome::done;
    case 0x19:
        regs.set_al(DOS_CURRENT_DRIVE);
        return ServiceOutcome::done;
    case 0x1A:
        // Kept as the guest's segment and offset rather than a linear address, so that AH=2Fh
        // gives back the same pair.
        pc.process.dta_segment = regs.ds;
        pc.process.dta_offset = regs.dx;
        return ServiceOutcome::done;
    case 0x2F:
        regs.es = pc.process.dta_segment;
        regs.bx = pc.process.dta_offset;
        return ServiceOutcome::done;
    case 0x25:
        store_far_pointer(pc.memory, vector, regs.ds, regs.dx);
        return ServiceOutcome::done;
    case 0x35:
        // The offset word lies first and the segment two bytes above it.
        regs.bx = load_word(pc.memory, vector);
        regs.es = load_word(pc.memory, vector + 2);
        return ServiceOutcome::done;
    case 0x2A:
        get_date(pc, regs);
        return ServiceOutcome::done;
    case 0x2B:
        set_date(pc, regs);
        return ServiceOutcome::done;
    case 0x2C:
        get_time(pc, regs);
        return ServiceOutcome::done;
    case 0x2D:
        set_time(pc, regs);
        return ServiceOutcome::done;
    case 0x2E:  // writes are not verified; the flag reads 0
        return ServiceOutcome::done;
    case 0x54:
        regs.set_al(0);
        return ServiceOutcome::done;
    case 0x30:
        version(regs);
        return ServiceOutcome::done;
    case 0x33:
        break_and_boot(pc, regs);
        return ServiceOutcome::done;
    case 0x3C:
    case 0x3D:
    case 0x3E:
    case 0x3F:
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
    case 0x44:
    case 0x4E:
    case 0x4F:
    case 0x56:
    case 0x57:
        return dos_file_call(pc, regs);
    case 0x48:
    case 0x49:
    case 0x4A:
        return dos_memory_call(pc.memory, pc.arena, regs);
    case 0x50:
        pc.process.psp = regs.bx;
        return ServiceOutcome::done;
    case 0x51:
    case 0x62:
        regs.bx = pc.process.psp;
        return ServiceOutcome::done;
    default:
        return refuse(pc, regs);
    }
}
