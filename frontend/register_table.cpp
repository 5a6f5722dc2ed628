/*
 * Maps a register or flag name typed by the user to an entry that can read and write it in the
 * global cpu. Each entry is built at compile time from a pointer to a CpuState member, and lookup
 * is a linear search that ignores the case of the typed name.
 */
#include "frontend/register_table.h"

#include "machine/cpu_state.h"

namespace {

// The member is a template argument, so the lambdas capture nothing and each instance is tied to
// one register. Values travel as 32 bits; the setter keeps the low 16 without testing the limit,
// so 0x12345 would be stored as 0x2345.
template <std::uint16_t CpuState::*Register>
constexpr RegisterAccess word_register(const char* name)
{
    return {name, 4, 0xFFFF, [] { return std::uint32_t{cpu.*Register}; },
            [](std::uint32_t value) { cpu.*Register = static_cast<std::uint16_t>(value); }};
}

template <std::uint8_t CpuState::*Flag>
constexpr RegisterAccess flag(const char* name)
{
    return {name, 1, 1, [] { return std::uint32_t{cpu.*Flag}; },
            [](std::uint32_t value) { cpu.*Flag = static_cast<std::uint8_t>(value); }};
}

// The 32-bit registers, FS and GS join this table when the machine has them: an entry
// with eight digits and its own accessors.
constexpr RegisterAccess register_table[] = {
    word_register<&CpuState::AX>("AX"), word_register<&CpuState::BX>("BX"),
    word_register<&CpuState::CX>("CX"), word_register<&CpuState::DX>("DX"),
    word_register<&CpuState::SI>("SI"), word_register<&CpuState::DI>("DI"),
    word_register<&CpuState::BP>("BP"), word_register<&CpuState::SP>("SP"),
    word_register<&CpuState::CS>("CS"), word_register<&CpuState::DS>("DS"),
    word_register<&CpuState::ES>("ES"), word_register<&CpuState::SS>("SS"),
    word_register<&CpuState::IP>("IP"),
    flag<&CpuState::CF>("CF"), flag<&CpuState::PF>("PF"), flag<&CpuState::AF>("AF"),
    flag<&CpuState::ZF>("ZF"), flag<&CpuState::SF>("SF"), flag<&CpuState::TF>("TF"),
    flag<&CpuState::IF>("IF"), flag<&CpuState::DF>("DF"), flag<&CpuState::OF>("OF"),
};

char upper_case(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }

// Only the typed side is folded to upper case, so names in the table must be written in capitals
// or they can never match.
bool same_name(std::string_view typed, std::string_view name)
{
    // Equal lengths keep typed[i] in bounds below and stop "A" from matching "AX".
    if (typed.size() != name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (upper_case(typed[i]) != name[i])
            return false;
    return true;
}

}  // namespace

// The entry has static storage, so the pointer stays valid for the whole program. An unknown or
// empty name gives null.
const RegisterAccess* find_register(std::string_view name)
{
    for (const RegisterAccess& entry : register_table)
        if (same_name(name, entry.name))
            return &entry;
    return nullptr;
}
