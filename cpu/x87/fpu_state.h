// The x87 unit's state as plain data, and the stack rules every instruction shares:
// registers relative to TOP, the tag of each register, push and pop with their stack
// faults, and the sticky exception flags of the status word.
#pragma once

#include <cstdint>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "the x87 registers are held as the host's long double: it must be the 80-bit format");

struct FpuState {
    // R0..R7 by physical number; ST(i) is R((TOP + i) mod 8).
    long double registers[8];
    std::uint16_t control;
    // TOP lives in bits 11-13, as FNSTSW shows it.
    std::uint16_t status;
    // Two bits per physical register, R0 in bits 0-1.
    std::uint16_t tags;
    // What FNSTENV reports of the last instruction that was not a control instruction:
    // its linear address, its opcode's low 11 bits and its memory operand's linear address.
    std::uint32_t instruction_pointer;
    std::uint16_t last_opcode;
    std::uint32_t operand_pointer;
};

namespace fsw {
constexpr std::uint16_t IE = 0x0001, DE = 0x0002, ZE = 0x0004, OE = 0x0008, UE = 0x0010,
                        PE = 0x0020, SF = 0x0040, ES = 0x0080, C0 = 0x0100, C1 = 0x0200,
                        C2 = 0x0400, C3 = 0x4000, B = 0x8000;
constexpr std::uint16_t EXCEPTIONS = 0x003F;
constexpr std::uint16_t CONDITIONS = C0 | C1 | C2 | C3;
constexpr std::uint16_t TOP_MASK = 0x3800;
constexpr unsigned TOP_SHIFT = 11;
}  // namespace fsw

namespace fcw {
constexpr std::uint16_t AFTER_INIT = 0x037F;
constexpr std::uint16_t EXCEPTION_MASKS = 0x003F;
constexpr std::uint16_t ROUNDING = 0x0C00;
constexpr std::uint16_t ROUND_NEAREST = 0x0000, ROUND_DOWN = 0x0400, ROUND_UP = 0x0800,
                        ROUND_CHOP = 0x0C00;
}  // namespace fcw

enum class Tag : std::uint8_t { valid = 0, zero = 1, special = 2, empty = 3 };

// The x87's own bit layout of a register value: 64-bit significand with its explicit
// integer bit, then sign and 15-bit exponent.
struct Extended {
    std::uint64_t significand;
    std::uint16_t sign_exponent;
};

Extended to_extended(long double value);
long double from_extended(Extended bits);

// The QNaN "indefinite" that every masked invalid operation delivers.
long double indefinite();

// The tag that a value of this class gets when it is written into a register.
Tag tag_for(long double value);

inline unsigned fpu_top(const FpuState& s) { return (s.status & fsw::TOP_MASK) >> fsw::TOP_SHIFT; }

inline void set_fpu_top(FpuState& s, unsigned top)
{
    s.status = static_cast<std::uint16_t>((s.status & ~fsw::TOP_MASK) | ((top & 7) << fsw::TOP_SHIFT));
}

inline unsigned physical_index(const FpuState& s, unsigned i) { return (fpu_top(s) + i) & 7; }

inline Tag physical_tag(const FpuState& s, unsigned physical)
{
    return static_cast<Tag>((s.tags >> (2 * physical)) & 3);
}

inline void set_physical_tag(FpuState& s, unsigned physical, Tag tag)
{
    const unsigned shift = 2 * physical;
    s.tags = static_cast<std::uint16_t>((s.tags & ~(3u << shift)) | (static_cast<unsigned>(tag) << shift));
}

inline long double st(const FpuState& s, unsigned i) { return s.registers[physical_index(s, i)]; }
inline bool st_empty(const FpuState& s, unsigned i) { return physical_tag(s, physical_index(s, i)) == Tag::empty; }

// Every write of a register value goes through here, so the tag always follows it.
inline void set_st(FpuState& s, unsigned i, long double value)
{
    const unsigned p = physical_index(s, i);
    s.registers[p] = value;
    set_physical_tag(s, p, tag_for(value));
}

// Sticky flags: ES and B follow any flag whose exception is unmasked. No interrupt is
// raised for it; every exception takes its masked response.
void raise_exceptions(FpuState& s, std::uint16_t flags);

inline void set_condition(FpuState& s, std::uint16_t bit, bool on)
{
    s.status = static_cast<std::uint16_t>(on ? (s.status | bit) : (s.status & ~bit));
}

inline void set_conditions(FpuState& s, std::uint16_t which, std::uint16_t values)
{
    s.status = static_cast<std::uint16_t>((s.status & ~which) | (values & which));
}

// A stack fault: IE and SF, with C1 telling overflow (1) from underflow (0).
void stack_fault(FpuState& s, bool overflow);

// Loads one value onto the stack. Onto a register that is not empty it is a stack
// overflow: the masked response loads the indefinite there instead. C1 is 0 otherwise.
void fpu_push(FpuState& s, long double value);

// Marks ST(0) empty and moves TOP up; the value stays in the register.
void fpu_pop(FpuState& s);

// Source registers must hold values: when one is empty it is a stack underflow (false),
// and the caller's destination gets the indefinite, the masked response.
bool present(FpuState& s, unsigned i);
bool present(FpuState& s, unsigned i, unsigned j);

// The same for an instruction whose result goes to ST(destination): after an underflow
// the indefinite is already there.
bool present_else_indefinite(FpuState& s, unsigned i, unsigned j, unsigned destination);

// FNINIT: control 0x037F, status 0, every register empty, the pointers 0. The
// register values themselves are kept, as on the hardware.
void fpu_init(FpuState& s);
