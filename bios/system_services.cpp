/*
 * Answers INT 11h, 12h and 15h from the BIOS data area, the ROM area's constants and the guest
 * clock. A call changes only the registers it is handed, apart from the microsecond wait, whose
 * deadline stays in the caller's BiosWait between repeated calls. That deadline is cleared
 * whenever the wait ends, so the next wait starts afresh.
 */
#include "bios/system_services.h"

#include "bios/bios_data_area.h"
#include "bios/rom_area.h"
#include "devices/guest_bytes.h"
#include "devices/guest_clock.h"

namespace {

constexpr std::uint8_t NOT_SUPPORTED = 0x86;

// Whether a timer interrupt can wake a CPU that sleeps with IF set: IRQ0 unmasked and
// not in service (an INT 1Ch hook that waits holds it).
bool timer_can_interrupt(Pic& pic) { return (pic.imr() & 1) == 0 && (pic.isr() & 1) == 0; }

ServiceOutcome wait_microseconds(PcBoard& board, BiosWait& wait, ServiceRegisters& regs)
{
    const std::uint64_t now = board.clock().now();
    // A repeated call finds the deadline set and does not measure CX:DX again; otherwise each
    // timer interrupt would restart the wait.
    if (!wait.until) {
        const std::uint64_t microseconds = std::uint64_t{regs.cx} << 16 | regs.dx;
        wait.until = now + scale_up(microseconds, PIT_HZ, 1000000);
    }
    regs.cf = false;
    if (now >= *wait.until) {
        wait.until.reset();
        return ServiceOutcome::done;
    }
    // Sleeping is chosen only if an event comes before the deadline and IRQ0 can get through.
    // Otherwise the remaining ticks are charged at once and the wait is over.
    const std::optional<std::uint64_t> next = board.next_event_tick();
    if (next && *next < *wait.until && timer_can_interrupt(board.pic()))
        return ServiceOutcome::wait;
    regs.work_ticks += *wait.until - now;
    wait.until.reset();
    return ServiceOutcome::done;
}

}  // namespace

ServiceOutcome equipment_call(const std::uint8_t* memory, ServiceRegisters& regs)
{
    regs.ax = load_word(memory, bda::EQUIPMENT);
    return ServiceOutcome::done;
}

ServiceOutcome memory_size_call(const std::uint8_t* memory, ServiceRegisters& regs)
{
    regs.ax = load_word(memory, bda::MEMORY_SIZE_KB);
    return ServiceOutcome::done;
}

ServiceOutcome system_call(PcBoard& board, BiosWait& wait, ServiceRegisters& regs)
{
    switch (regs.ah()) {
    case 0x4F:
        regs.cf = true;
        return ServiceOutcome::done;
    case 0x86:
        return wait_microseconds(board, wait, regs);
    case 0x88:
        regs.ax = 0;
        regs.cf = false;
        return ServiceOutcome::done;
    case 0xC0:
        regs.es = rom::SEGMENT;
        regs.bx = rom::CONFIGURATION;
        regs.set_ah(0);
        regs.cf = false;
        return ServiceOutcome::done;
    default:
        regs.set_ah(NOT_SUPPORTED);
        regs.cf = true;
        return ServiceOutcome::done;
    }
}
