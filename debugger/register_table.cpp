/*
 * Reaches registers and flags by name through two constant tables whose entries hold a getter and
 * a setter. A name search hands out a pointer into a table, and the entry's place there gives a
 * number that leads back to the same entry. The second table is searched by name on the PC machine
 * alone.
 */
#include "debugger/register_table.h"

#include "cpu/engine/cpu_state.h"
#include "cpu/engine/pc_state.h"
#include "cpu/engine/machine_kind.h"

namespace {

// The member pointer is a template argument, so the lambdas capture nothing and can convert to the
// plain function pointers an entry holds.
template <std::uint16_t CpuState::*Register>
constexpr RegisterAccess word_register(const char* name)
{
    return {name, 4, 0xFFFF, [] { return std::uint32_t{cpu.*Register}; },
            [](std::uint32_t value) { cpu.*Register = static_cast<std::uint16_t>(value); }};
}

template <std::uint8_t CpuState::*Flag>
constexpr RegisterAccess flag(const char* name)
{
    // The setter stores the value as it comes, so the caller must keep to 0 or 1.
    return {name, 1, 1, [] { return std::uint32_t{cpu.*Flag}; },
            [](std::uint32_t value) { cpu.*Flag = static_cast<std::uint8_t>(value); }};
}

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

// With -x: the 32-bit registers (the low half is the 16-bit register of the file, the
// high half beside it), FS and GS.
template <unsigned N, std::uint16_t CpuState::*Low>
constexpr RegisterAccess dword_register(const char* name)
{
    return {name, 8, 0xFFFFFFFF, [] { return cpu_dword_register(cpu, N); },
            [](std::uint32_t value) {
                // 12345678 leaves 5678 in the 16-bit register and 1234 in register_high[N]. N and
                // Low must name the same register, since the getter goes by N.
                cpu.*Low = static_cast<std::uint16_t>(value);
                register_high[N] = static_cast<std::uint16_t>(value >> 16);
            }};
}

template <std::uint16_t PcCpuState::*Segment>
constexpr RegisterAccess pc_segment(const char* name)
{
    return {name, 4, 0xFFFF, [] { return std::uint32_t{ext.*Segment}; },
            [](std::uint32_t value) { ext.*Segment = static_cast<std::uint16_t>(value); }};
}

// N is the register's place in the encoding order, not in this list, so EBX takes 3 and ECX takes
// 1.
constexpr RegisterAccess pc_register_table[] = {
    dword_register<0, &CpuState::AX>("EAX"), dword_register<3, &CpuState::BX>("EBX"),
    dword_register<1, &CpuState::CX>("ECX"), dword_register<2, &CpuState::DX>("EDX"),
    dword_register<6, &CpuState::SI>("ESI"), dword_register<7, &CpuState::DI>("EDI"),
    dword_register<5, &CpuState::BP>("EBP"), dword_register<4, &CpuState::SP>("ESP"),
    pc_segment<&PcCpuState::FS>("FS"), pc_segment<&PcCpuState::GS>("GS"),
};

char upper_case(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }

// Folds the typed name only, so the tables must hold their names in upper case.
bool same_name(std::string_view typed, std::string_view name)
{
    if (typed.size() != name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (upper_case(typed[i]) != name[i])
            return false;
    return true;
}

}  // namespace

// AX is 0 and OF is 15h in the first table; EAX is 100h and GS is 109h in the second.
constexpr std::uint32_t PC_REGISTERS = 0x100;  // the -x table's numbers start here

// The entry must be a reference into one of the tables, not a copy, because its address gives the
// number.
std::uint32_t register_number(const RegisterAccess& entry)
{
    if (&entry >= std::begin(register_table) && &entry < std::end(register_table))
        return static_cast<std::uint32_t>(&entry - std::begin(register_table));
    return PC_REGISTERS + static_cast<std::uint32_t>(&entry - std::begin(pc_register_table));
}

// The number must be one that register_number gave: it indexes the table unchecked.
const RegisterAccess& register_numbered(std::uint32_t number)
{
    return number >= PC_REGISTERS ? pc_register_table[number - PC_REGISTERS] : register_table[number];
}

const RegisterAccess* find_register(std::string_view name)
{
    for (const RegisterAccess& entry : register_table)
        if (same_name(name, entry.name))
            return &entry;
    if (machine_kind == MachineKind::pc)
        for (const RegisterAccess& entry : pc_register_table)
            if (same_name(name, entry.name))
                return &entry;
    return nullptr;
}
