// The registers and flags the console sets by name ("x" / "set").
#pragma once

#include <cstdint>
#include <string_view>

struct RegisterAccess {
    const char* name;
    int digits;             // hex digits shown, and read like "%04X" reads four
    std::uint32_t largest;  // the highest value the register holds
    std::uint32_t (*get)();
    void (*set)(std::uint32_t value);  // value is at most largest
};

// The entry named name, upper or lower case alike; null when no register has that name.
const RegisterAccess* find_register(std::string_view name);

// Each entry's number among all of them, and the entry of a number: the record of the
// console's changes names a register so.
std::uint32_t register_number(const RegisterAccess& entry);
const RegisterAccess& register_numbered(std::uint32_t number);
