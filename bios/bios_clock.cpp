/*
 * Time of day is never stored here: it is worked out from the tick count in guest memory, so
 * setting the time rewrites that count. The date is kept apart, in a CalendarDate that the caller
 * passes in, and moves on when a tick makes the count fall. The calls that set a BCD time or date
 * decode and check every field before they write, so a refused call leaves count and date as they
 * were.
 */
#include "bios/bios_clock.h"

#include <optional>

#include "bios/bios_data_area.h"
#include "devices/guest_clock.h"

namespace {

constexpr std::uint64_t PERIODS_PER_TICK = 65536;  // of the PIT's input clock

bool leap(std::uint16_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::uint8_t days_in_month(std::uint16_t year, std::uint8_t month)
{
    constexpr std::uint8_t DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : DAYS[month - 1];
}

std::uint8_t to_bcd(unsigned value) { return static_cast<std::uint8_t>((value / 10) << 4 | value % 10); }

std::optional<unsigned> from_bcd(std::uint8_t bcd)
{
    if ((bcd >> 4) > 9 || (bcd & 0x0F) > 9)
        return std::nullopt;
    return (bcd >> 4) * 10u + (bcd & 0x0F);
}

}  // namespace

bool valid_date(const CalendarDate& date)
{
    // The month range is tested before the day, because days_in_month indexes its table with the
    // month unchecked.
    return date.year >= 1980 && date.year <= 2099 && date.month >= 1 && date.month <= 12 && date.day >= 1 &&
           date.day <= days_in_month(date.year, date.month);
}

CalendarDate day_after(const CalendarDate& date)
{
    CalendarDate next = date;
    // 31 December 1994 becomes day 32, then month 13, and ends as 1 January 1995.
    if (++next.day > days_in_month(next.year, next.month)) {
        next.day = 1;
        if (++next.month > 12) {
            next.month = 1;
            ++next.year;
        }
    }
    return next;
}

std::uint8_t day_of_week(const CalendarDate& date)
{
    // Zeller's congruence, with January and February as months 13 and 14 of the year before.
    const unsigned month = date.month < 3 ? date.month + 12u : date.month;
    const unsigned year = date.month < 3 ? date.year - 1u : date.year;
    // For 1 January 1994, month is 13 and year 1993: 1 + 36 + 1993 + 498 - 19 + 4 = 2513, which
    // leaves 0, a Saturday. Adding 6 modulo 7 gives 6, Saturday counted from Sunday.
    const unsigned saturday_first = (date.day + 13 * (month + 1) / 5 + year + year / 4 - year / 100 + year / 400) % 7;
    return static_cast<std::uint8_t>((saturday_first + 6) % 7);
}

TimeOfDay time_of_ticks(std::uint32_t ticks)
{
    // Multiplying before dividing keeps the fraction of a tick; it needs 64 bits, as a day's ticks
    // already give a product near 10^13.
    const std::uint64_t hundredths = std::uint64_t{ticks} * PERIODS_PER_TICK * 100 / PIT_HZ;
    return {static_cast<std::uint8_t>(hundredths / 360000 % 24), static_cast<std::uint8_t>(hundredths / 6000 % 60),
            static_cast<std::uint8_t>(hundredths / 100 % 60), static_cast<std::uint8_t>(hundredths % 100)};
}

std::uint32_t ticks_of_time(const TimeOfDay& time)
{
    // At the PIT's 1,193,182 Hz one second is 18.2 ticks. The count becomes 19, which reads back
    // as 1.04 s; 18 would read back as 0.98 s, still in the second before.
    const std::uint64_t hundredths =
        ((time.hours * 60u + time.minutes) * 60u + time.seconds) * 100ull + time.hundredths;
    // Rounded up, so that the count read back gives the time set.
    return static_cast<std::uint32_t>((hundredths * PIT_HZ + PERIODS_PER_TICK * 100 - 1) /
                                      (PERIODS_PER_TICK * 100));
}

void bios_clock_tick(std::uint8_t* memory, CalendarDate& date)
{
    // A fall in the count marks the new day. The midnight flag cannot, since it stays set until
    // INT 1Ah clears it and may be left from an earlier midnight.
    const std::uint32_t before = bda_tick_count(memory);
    bios_timer_tick(memory);
    if (bda_tick_count(memory) < before)
        date = day_after(date);
}

ServiceOutcome bios_clock_call(std::uint8_t* memory, CalendarDate& date, ServiceRegisters& regs)
{
    switch (regs.ah()) {
    case 0x00: {
        const std::uint32_t ticks = bda_tick_count(memory);
        regs.cx = static_cast<std::uint16_t>(ticks >> 16);
        regs.dx = static_cast<std::uint16_t>(ticks);
        regs.set_al(memory[bda::MIDNIGHT_FLAG]);
        memory[bda::MIDNIGHT_FLAG] = 0;
        return ServiceOutcome::done;
    }
    case 0x01:
        bda_set_tick_count(memory, std::uint32_t{regs.cx} << 16 | regs.dx);
        memory[bda::MIDNIGHT_FLAG] = 0;
        return ServiceOutcome::done;
    case 0x02: {
        const TimeOfDay time = time_of_ticks(bda_tick_count(memory));
        regs.cx = static_cast<std::uint16_t>(to_bcd(time.hours) << 8 | to_bcd(time.minutes));
        regs.dx = static_cast<std::uint16_t>(to_bcd(time.seconds) << 8);
        regs.cf = false;
        return ServiceOutcome::done;
    }
    case 0x03: {
        const auto hours = from_bcd(static_cast<std::uint8_t>(regs.cx >> 8));
        const auto minutes = from_bcd(static_cast<std::uint8_t>(regs.cx));
        const auto seconds = from_bcd(static_cast<std::uint8_t>(regs.dx >> 8));
        // The missing-digit tests come first, so the range tests dereference only fields that
        // decoded.
        regs.cf = !hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59;
        if (!regs.cf)
            bda_set_tick_count(memory, ticks_of_time({static_cast<std::uint8_t>(*hours),
                                                      static_cast<std::uint8_t>(*minutes),
                                                      static_cast<std::uint8_t>(*seconds), 0}));
        return ServiceOutcome::done;
    }
    case 0x04:
        regs.cx = static_cast<std::uint16_t>(to_bcd(date.year / 100) << 8 | to_bcd(date.year % 100));
        regs.dx = static_cast<std::uint16_t>(to_bcd(date.month) << 8 | to_bcd(date.day));
        regs.cf = false;
        return ServiceOutcome::done;
    case 0x05: {
        const auto century = from_bcd(static_cast<std::uint8_t>(regs.cx >> 8));
        const auto year = from_bcd(static_cast<std::uint8_t>(regs.cx));
        const auto month = from_bcd(static_cast<std::uint8_t>(regs.dx >> 8));
        const auto day = from_bcd(static_cast<std::uint8_t>(regs.dx));
        CalendarDate asked;
        if (century && year && month && day)
            asked = {static_cast<std::uint16_t>(*century * 100 + *year), static_cast<std::uint8_t>(*month),
                     static_cast<std::uint8_t>(*day)};
        // When a field fails to decode, asked still holds its default date, which valid_date
        // accepts, so the decoding has to be tested here as well.
        regs.cf = !(century && year && month && day) || !valid_date(asked);
        if (!regs.cf)
            date = asked;
        return ServiceOutcome::done;
    }
    default:
        return ServiceOutcome::unsupported;
    }
}
