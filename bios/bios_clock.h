// The PC's (-x) clock as the BIOS keeps it: INT 08h's tick count in the data area, the
// calendar date that the count's midnight wrap moves on, and INT 1Ah over both.
#pragma once

#include <cstdint>

#include "bios/service_registers.h"

struct CalendarDate {
    std::uint16_t year = 1994;
    std::uint8_t month = 1;  // 1-12
    std::uint8_t day = 1;    // 1-31
};

bool valid_date(const CalendarDate& date);
CalendarDate day_after(const CalendarDate& date);
std::uint8_t day_of_week(const CalendarDate& date);  // 0 Sunday

// The time of day that a tick count stands for, and the count that a time gives.
struct TimeOfDay {
    std::uint8_t hours, minutes, seconds, hundredths;
};
TimeOfDay time_of_ticks(std::uint32_t ticks);
std::uint32_t ticks_of_time(const TimeOfDay& time);  // time must be valid: 23:59:59.99 at most

// INT 08h's work: one more tick; at midnight the date moves on a day.
void bios_clock_tick(std::uint8_t* memory, CalendarDate& date);

// INT 1Ah. AH = 0/1: get/set the tick count (CX:DX; AL the midnight flag, which reading
// clears). AH = 2/3: get/set the time in BCD (CH hours, CL minutes, DH seconds; DL the
// daylight flag, 0) from and into the tick count, AH = 4/5: get/set the date in BCD
// (CH century, CL year, DH month, DL day). CF clear on success; a set with an invalid
// BCD time or date sets CF and changes nothing. Other functions are unsupported.
ServiceOutcome bios_clock_call(std::uint8_t* memory, CalendarDate& date, ServiceRegisters& regs);
