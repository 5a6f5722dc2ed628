// The names "x" / "set" knows: each reaches its own register or flag and no other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "debugger/register_table.h"
#include "cpu/engine/cpu_state.h"
#include "cpu/engine/pc_state.h"
#include "cpu/engine/machine_kind.h"

namespace {

// Looks each name up with find_register, writes through the entry's set, reads back with get, then
// checks the shared globals cpu, register_high and ext directly. The table below pairs each 16-bit
// name with the field it must reach. Which names exist depends on the global machine_kind, so the
// test that switches it to pc puts it and the register state back before it ends.
struct NamedField {
    const char* name;
    // Exactly one of word and flag is non-null in each row; the test tells a flag from a register
    // by that.
    std::uint16_t* word;  // where in cpu the name must land: a register
    std::uint8_t* flag;   // or a flag
};

const NamedField named_fields[] = {
    {"AX", &cpu.AX, nullptr}, {"BX", &cpu.BX, nullptr}, {"CX", &cpu.CX, nullptr},
    {"DX", &cpu.DX, nullptr}, {"SI", &cpu.SI, nullptr}, {"DI", &cpu.DI, nullptr},
    {"BP", &cpu.BP, nullptr}, {"SP", &cpu.SP, nullptr}, {"CS", &cpu.CS, nullptr},
    {"DS", &cpu.DS, nullptr}, {"ES", &cpu.ES, nullptr}, {"SS", &cpu.SS, nullptr},
    {"IP", &cpu.IP, nullptr},
    {"CF", nullptr, &cpu.CF}, {"PF", nullptr, &cpu.PF}, {"AF", nullptr, &cpu.AF},
    {"ZF", nullptr, &cpu.ZF}, {"SF", nullptr, &cpu.SF}, {"TF", nullptr, &cpu.TF},
    {"IF", nullptr, &cpu.IF}, {"DF", nullptr, &cpu.DF}, {"OF", nullptr, &cpu.OF},
};

TEST(RegisterTable, EachNameSetsItsOwnFieldOnly)
{
    for (const NamedField& named : named_fields) {
        const RegisterAccess* entry = find_register(named.name);
        ASSERT_NE(entry, nullptr) << named.name;
        const bool is_flag = named.flag != nullptr;
        EXPECT_EQ(entry->digits, is_flag ? 1 : 4) << named.name;
        EXPECT_EQ(entry->largest, is_flag ? 1u : 0xFFFFu) << named.name;

        // From an all-zero cpu, a stray write by set shows up as a non-zero byte.
        std::memset(&cpu, 0, sizeof cpu);
        // The two bytes of A55A differ and neither is zero, so a lost or swapped half fails the
        // comparison; a flag takes 1, its largest value.
        const std::uint32_t value = is_flag ? 1 : 0xA55A;
        entry->set(value);
        EXPECT_EQ(entry->get(), value) << named.name;
        EXPECT_EQ(is_flag ? *named.flag : *named.word, value) << named.name;
        // Clearing the expected field through its own pointer should leave cpu all zero again;
        // anything left was written elsewhere.
        if (is_flag)
            *named.flag = 0;
        else
            *named.word = 0;
        const CpuState untouched{};
        EXPECT_EQ(std::memcmp(&cpu, &untouched, sizeof cpu), 0) << named.name << " moved another field";
    }
}

TEST(RegisterTable, NamesInEitherCaseAndNothingElse)
{
    // Entries are compared by address: both spellings must find the same one.
    EXPECT_EQ(find_register("ip"), find_register("IP"));
    EXPECT_EQ(find_register("Cf"), find_register("CF"));
    EXPECT_NE(find_register("ds"), nullptr);
    // Byte halves, 32-bit registers, FS/GS and the packed flags word are not there
    // without -x.
    for (const char* name : {"AL", "AH", "EAX", "FS", "GS", "FLAGS", "A", "AXX", "", "C F"})
        EXPECT_EQ(find_register(name), nullptr) << name;
}

// With -x the 32-bit registers set their 16-bit half in the register file and the high
// half beside it; FS and GS are there too.
TEST(RegisterTable, PcNamesWithX)
{
    machine_kind = MachineKind::pc;
    const struct {
        const char* name;
        // Index into register_high, in the order EAX, ECX, EDX, EBX, not the AX, BX, CX order of
        // the table above.
        unsigned number;
        std::uint16_t* low;
    } dwords[] = {{"EAX", 0, &cpu.AX}, {"ECX", 1, &cpu.CX}, {"EDX", 2, &cpu.DX}, {"EBX", 3, &cpu.BX},
                  {"ESP", 4, &cpu.SP}, {"EBP", 5, &cpu.BP}, {"ESI", 6, &cpu.SI}, {"EDI", 7, &cpu.DI}};
    for (const auto& d : dwords) {
        const RegisterAccess* entry = find_register(d.name);
        ASSERT_NE(entry, nullptr) << d.name;
        EXPECT_EQ(entry->digits, 8);
        std::memset(&cpu, 0, sizeof cpu);
        std::fill(std::begin(register_high), std::end(register_high), std::uint16_t{0});
        // Splits into 89AB for register_high and CDEF for the 16-bit field; get must join them
        // again.
        entry->set(0x89ABCDEF);
        EXPECT_EQ(*d.low, 0xCDEF) << d.name;
        EXPECT_EQ(register_high[d.number], 0x89AB) << d.name;
        EXPECT_EQ(entry->get(), 0x89ABCDEFu) << d.name;
        // The other seven high halves were zeroed before the set and must still be zero.
        for (unsigned n = 0; n < 8; ++n)
            if (n != d.number)
                EXPECT_EQ(register_high[n], 0) << d.name << " moved another high half";
    }
    find_register("fs")->set(0x1234);
    find_register("GS")->set(0x5678);
    EXPECT_EQ(ext.FS, 0x1234);
    EXPECT_EQ(ext.GS, 0x5678);
    // These globals outlive the test; left on pc, machine_kind would make EAX or FS resolve where
    // NamesInEitherCaseAndNothingElse expects null.
    ext = PcCpuState{};
    std::fill(std::begin(register_high), std::end(register_high), std::uint16_t{0});
    std::memset(&cpu, 0, sizeof cpu);
    machine_kind = MachineKind::subset;
}

}  // namespace
