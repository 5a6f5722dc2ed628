// Both CPUs side by side for the tests that compare the -x machine with Unicorn's
// real-mode x86: one instruction at a time from the same state, then the eight 32-bit
// registers, the segment registers, IP, the FLAGS bits the instruction defines, the
// whole 1 MB of memory and, after an x87 instruction, the x87 registers, TOP, the tags
// and C0 C2 C3 must agree.
//
// An instruction that raises an interrupt in both (BOUND out of range, a fault) is not
// compared further: Unicorn stops before it delivers one.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cpu/engine/execute.h"
#include "cpu/engine/pc_state.h"
#include "cpu/engine/machine_kind.h"
#include "cpu/engine/memory.h"
#include "cpu/x86/decoder.h"
#include "cpu/x86/operation_decoder.h"
#include "cpu/x86/families.h"
#include "cpu/x87/execute_x87.h"
#include "cpu/x87/opcode_map.h"
#include "cpu/engine/run_flags.h"
#include "tests/support/unicorn_x86.h"

namespace differential {

using Bytes = std::vector<std::uint8_t>;
using x86::Family;

// Code runs at CODE_SEGMENT:CODE_IP; the data segments stay at or below DATA_SEGMENT_LIMIT,
// so that every access stays below 1 MB and apart from the code.
constexpr std::uint16_t CODE_SEGMENT = 0xE000, CODE_IP = 0x0100;
constexpr std::uint16_t DATA_SEGMENT_LIMIT = 0xD000;
constexpr std::uint32_t MEMORY_SIZE = 0x100000;

// CF PF AF ZF SF TF IF DF OF IOPL NT, AC and ID; bit 1 is always set.
constexpr std::uint32_t COMPARED_FLAGS = 0x00247FD5;
namespace flag {
constexpr std::uint32_t CF = 0x001, PF = 0x004, AF = 0x010, ZF = 0x040, SF = 0x080, TF = 0x100, OF = 0x800;
constexpr std::uint32_t STATUS = CF | PF | AF | ZF | SF | OF;
}  // namespace flag

struct Registers {
    std::uint32_t r[8];    // EAX ECX EDX EBX ESP EBP ESI EDI
    std::uint16_t seg[6];  // ES CS SS DS FS GS
    std::uint16_t ip;
    std::uint32_t eflags;
};

inline constexpr const char* REGISTER_NAMES[8] = {"EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI"};
inline constexpr const char* SEGMENT_NAMES[6] = {"ES", "CS", "SS", "DS", "FS", "GS"};

inline std::string hex(std::uint64_t v, int digits)
{
    char text[20];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(v));
    return text;
}

inline std::string hex_bytes(const Bytes& b)
{
    std::string s;
    for (std::uint8_t x : b)
        s.append(hex(x, 2)).append(" ");
    return s;
}

inline std::string describe(const Registers& s)
{
    std::string text;
    for (unsigned n = 0; n < 8; ++n)
        text += std::string(REGISTER_NAMES[n]) + "=" + hex(s.r[n], 8) + " ";
    for (unsigned n = 0; n < 6; ++n)
        text += std::string(SEGMENT_NAMES[n]) + "=" + hex(s.seg[n], 4) + " ";
    return text + "FLAGS=" + hex(s.eflags, 8);
}

// --- The -x machine ---

inline Registers our_registers()
{
    Registers s{};
    for (unsigned n = 0; n < 8; ++n)
        s.r[n] = *word_registers[n] | (std::uint32_t{register_high[n]} << 16);
    for (unsigned n = 0; n < 6; ++n)
        s.seg[n] = *segment_register_at[n];
    s.ip = cpu.IP;
    s.eflags = 2u | cpu.CF | (cpu.PF << 2) | (cpu.AF << 4) | (cpu.ZF << 6) | (cpu.SF << 7) | (cpu.TF << 8) |
               (cpu.IF << 9) | (cpu.DF << 10) | (cpu.OF << 11) | (ext.flags_upper_bits & 0x7000u) |
               (std::uint32_t{ext.eflags_high} << 16);
    return s;
}

inline void set_our_registers(const Registers& s)
{
    for (unsigned n = 0; n < 8; ++n) {
        *word_registers[n] = static_cast<std::uint16_t>(s.r[n]);
        register_high[n] = static_cast<std::uint16_t>(s.r[n] >> 16);
    }
    for (unsigned n = 0; n < 6; ++n)
        set_segment(n, s.seg[n]);
    cpu.IP = s.ip;
    auto bit = [&](unsigned b) { return static_cast<std::uint8_t>((s.eflags >> b) & 1); };
    cpu.CF = bit(0), cpu.PF = bit(2), cpu.AF = bit(4), cpu.ZF = bit(6), cpu.SF = bit(7);
    cpu.TF = bit(8), cpu.IF = bit(9), cpu.DF = bit(10), cpu.OF = bit(11);
    ext.flags_upper_bits = static_cast<std::uint16_t>(s.eflags & 0x7000);
    ext.eflags_high = static_cast<std::uint16_t>((s.eflags >> 16) & 0x0024);
}

// The -x machine with random memory, the x87 as FNINIT leaves it, nothing running.
inline void reset_ours(std::uint32_t seed)
{
    machine_kind = MachineKind::pc;
    run_active = 0;
    stop_request = 0;
    set_display_buffer(nullptr);
    cpu_reset();
    ext = PcCpuState{};
    cpu_halted = false;
    x87_unit = fpu_power_on();
    std::mt19937 random(seed);
    for (std::uint32_t a = 0; a < MEMORY_SIZE; ++a)
        guest_memory[a] = static_cast<std::uint8_t>(random());
}

// One instruction at CS:IP; false when the run stopped on it (its message is shown).
inline bool run_ours()
{
    messages_on = 0;
    execute_instruction(current_opcode());
    return messages_on == 0;
}

// --- Unicorn ---

class RealModeUnicorn {
public:
    RealModeUnicorn()
    {
        ok_ = uc_ != nullptr && uc_mem_map(uc_, 0, MEMORY_SIZE, UC_PROT_ALL) == UC_ERR_OK &&
              uc_hook_add(uc_, &write_hook_, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&on_write), this, 1, 0) ==
                  UC_ERR_OK &&
              uc_hook_add(uc_, &interrupt_hook_, UC_HOOK_INTR, reinterpret_cast<void*>(&on_interrupt), this, 1, 0) ==
                  UC_ERR_OK &&
              uc_context_alloc(uc_, &before_) == UC_ERR_OK;
    }
    ~RealModeUnicorn()
    {
        if (before_ != nullptr)
            uc_context_free(before_);
    }
    RealModeUnicorn(const RealModeUnicorn&) = delete;
    RealModeUnicorn& operator=(const RealModeUnicorn&) = delete;

    bool ok() const { return ok_; }
    void write(std::uint32_t a, const std::uint8_t* bytes, std::size_t count) { uc_mem_write(uc_, a, bytes, count); }
    void read(std::uint32_t a, std::uint8_t* bytes, std::size_t count) { uc_mem_read(uc_, a, bytes, count); }

    void load(const Registers& s)
    {
        for (unsigned n = 0; n < 8; ++n)
            uc_reg_write(uc_, REGISTERS[n], &s.r[n]);
        for (unsigned n = 0; n < 6; ++n) {
            const std::uint32_t v = s.seg[n];
            uc_reg_write(uc_, SEGMENTS[n], &v);
        }
        const std::uint32_t ip = s.ip;
        uc_reg_write(uc_, UC_X86_REG_EIP, &ip);
        uc_reg_write(uc_, UC_X86_REG_EFLAGS, &s.eflags);
    }

    Registers registers()
    {
        Registers s{};
        for (unsigned n = 0; n < 8; ++n)
            s.r[n] = read32(REGISTERS[n]);
        for (unsigned n = 0; n < 6; ++n)
            s.seg[n] = static_cast<std::uint16_t>(read32(SEGMENTS[n]));
        s.ip = static_cast<std::uint16_t>(read32(UC_X86_REG_IP));
        s.eflags = read32(UC_X86_REG_EFLAGS);
        return s;
    }

    // Runs the one instruction at CS:IP of `s`; the stores it made are in written().
    // An empty string when it ran to its end, else what happened instead. Unicorn counts
    // each iteration of a REP string instruction as one: it runs until IP moves on.
    //
    // An interrupt raised is not delivered, and so Unicorn keeps it as the fault in
    // progress: the next division error would be a double fault, the one after that a
    // shutdown. Its CPU is put back as it was before the instruction instead.
    std::string step(const Registers& s, std::size_t length, bool repeated = false)
    {
        load(s);
        uc_context_save(uc_, before_);
        written_.clear();
        interrupts_.clear();
        const std::uint32_t at = (std::uint32_t{s.seg[1]} << 4) + s.ip;
        uc_ctl_remove_cache(uc_, at, at + static_cast<std::uint32_t>(length));
        uc_err e = uc_emu_start(uc_, at, MEMORY_SIZE, 0, 1);
        for (unsigned more = 0; repeated && e == UC_ERR_OK && read32(UC_X86_REG_IP) == s.ip && more < 64; ++more)
            e = uc_emu_start(uc_, at, MEMORY_SIZE, 0, 1);
        if (e != UC_ERR_OK)
            return std::string("Unicorn stopped: ") + uc_strerror(e);
        if (!interrupts_.empty()) {
            uc_context_restore(uc_, before_);
            return {};
        }
        const std::uint32_t ip = read32(UC_X86_REG_IP) & 0xFFFF;
        if (ip != s.ip + length)
            return "Unicorn ended at IP " + std::to_string(ip);
        return {};
    }

    // The interrupt the last step raised (a fault, BOUND), or -1. Unicorn stops before
    // delivering it.
    int interrupt() const { return interrupts_.empty() ? -1 : static_cast<int>(interrupts_.front()); }

    struct Range {
        std::uint32_t address, size;
    };
    const std::vector<Range>& written() const { return written_; }

    std::uint16_t fpu_register16(int reg) { return static_cast<std::uint16_t>(read32(reg)); }
    Extended physical(unsigned p) { return unicorn_x87_register(uc_, p); }

private:
    static constexpr int REGISTERS[8] = {UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_EBX,
                                         UC_X86_REG_ESP, UC_X86_REG_EBP, UC_X86_REG_ESI, UC_X86_REG_EDI};
    static constexpr int SEGMENTS[6] = {UC_X86_REG_ES, UC_X86_REG_CS, UC_X86_REG_SS,
                                        UC_X86_REG_DS, UC_X86_REG_FS, UC_X86_REG_GS};

    std::uint32_t read32(int reg)
    {
        std::uint64_t v = 0;
        uc_reg_read(uc_, reg, &v);
        return static_cast<std::uint32_t>(v);
    }
    static void on_write(uc_engine*, uc_mem_type, std::uint64_t address, int size, std::int64_t, void* self)
    {
        static_cast<RealModeUnicorn*>(self)->written_.push_back(
            {static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(size)});
    }
    static void on_interrupt(uc_engine* uc, std::uint32_t number, void* self)
    {
        static_cast<RealModeUnicorn*>(self)->interrupts_.push_back(number);
        uc_emu_stop(uc);
    }

    UnicornEngine engine_;
    uc_engine* const uc_ = engine_.get();
    uc_hook write_hook_{}, interrupt_hook_{};
    uc_context* before_ = nullptr;
    bool ok_ = false;
    std::vector<Range> written_;
    std::vector<std::uint32_t> interrupts_;
};

// --- Both machines side by side ---

inline bool same_extended(const Extended& a, const Extended& b)
{
    return a.significand == b.significand && a.sign_exponent == b.sign_exponent;
}

// The x87 forms Unicorn runs exactly, and what each needs of the stack.
enum class Stack { none, pushes, reads_st0, reads_st0_sti, reads_st0_st1 };

struct X87Kind {
    const char* mnemonic;
    Stack needs;
    // The condition bits compared; FINCSTP and FDECSTP leave C0, C2 and C3 undefined.
    std::uint16_t conditions = fsw::C0 | fsw::C2 | fsw::C3;
    // Unicorn's constants ignore the rounding control: they run with round to nearest.
    bool nearest_only = false;
};

// The -x machine and Unicorn with the same memory and registers, and a copy of Unicorn's
// memory kept from the stores it reports, so that the whole megabyte is compared after
// every instruction at the cost of a memcmp.
class Differential {
public:
    explicit Differential(std::uint32_t seed)
    {
        reset_ours(seed);
        shadow_.assign(guest_memory, guest_memory + MEMORY_SIZE);
        unicorn_.write(0, shadow_.data(), MEMORY_SIZE);
        Registers start{};
        start.seg[1] = CODE_SEGMENT;
        start.ip = CODE_IP;
        start.eflags = 2;
        set_our_registers(start);
        // Unicorn's x87 starts as FNINIT leaves it.
        const Bytes fninit{0xDB, 0xE3};
        place(fninit);
        start_error_ = unicorn_.ok() ? unicorn_.step(start, fninit.size()) : "no engine";
        ok_ = start_error_.empty();
    }
    ~Differential() { machine_kind = MachineKind::subset; }
    Differential(const Differential&) = delete;
    Differential& operator=(const Differential&) = delete;

    bool ok() const { return ok_; }
    const std::string& start_error() const { return start_error_; }

    // The instruction's bytes at CS:IP, in both, and HLTs after them, where Unicorn's
    // translation of the code ends (a POP SS draws the next instruction into it).
    void place(Bytes code)
    {
        code.resize(x86::MAX_LENGTH + 1, 0xF4);
        const std::uint32_t at = linear_address(cpu.CS, cpu.IP);
        for (std::size_t i = 0; i < code.size(); ++i)
            guest_memory[at + i] = shadow_[at + i] = code[i];
        unicorn_.write(at, code.data(), code.size());
    }

    // Bytes of the guest memory, in both.
    void put(std::uint32_t linear, const Bytes& bytes)
    {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            guest_memory[linear + i] = shadow_[linear + i] = bytes[i];
        unicorn_.write(linear, bytes.data(), bytes.size());
    }

    enum class Outcome { agreed, ours_stopped, both_interrupted, differed };

    // Runs the placed instruction in both from the -x machine's state and compares;
    // `why` says how they differ. When the -x machine stops on it, it is put back as it
    // was and Unicorn does not run; when both raise the same interrupt, the -x machine
    // is put back too. x87: what to compare after an x87 instruction, or null.
    Outcome step(std::size_t length, std::uint32_t undefined_flags, const X87Kind* x87, bool repeated,
                 std::string& why)
    {
        const Registers before = our_registers();
        const FpuState fpu_before = x87_unit;
        if (!run_ours()) {
            put_back(before, fpu_before);
            return Outcome::ours_stopped;
        }
        why = unicorn_.step(before, length, repeated);
        if (!why.empty())
            return Outcome::differed;
        if (const int vector = unicorn_.interrupt(); vector >= 0) {
            const std::uint32_t entry = 4u * static_cast<std::uint32_t>(vector);
            const auto word = [&](std::uint32_t a) {
                return static_cast<std::uint16_t>(shadow_[a] | shadow_[a + 1] << 8);
            };
            if (cpu.IP != word(entry) || cpu.CS != word(entry + 2)) {
                why = "Unicorn raised interrupt " + std::to_string(vector) + ", the -x machine went to " +
                      hex(cpu.CS, 4) + ":" + hex(cpu.IP, 4);
                return Outcome::differed;
            }
            put_back(before, fpu_before);
            return Outcome::both_interrupted;
        }
        for (const auto& [address, size] : unicorn_.written())
            if (address + size <= MEMORY_SIZE)
                unicorn_.read(address, shadow_.data() + address, size);
        const Registers theirs = unicorn_.registers();
        why = compare_registers(theirs, undefined_flags);
        if (why.empty())
            why = compare_memory();
        if (why.empty() && x87 != nullptr)
            why = compare_x87(x87->conditions);
        if (why.empty())
            return Outcome::agreed;
        why += "\nbefore: " + describe(before) + "\nUnicorn: " + describe(theirs);
        for (const auto& [address, size] : unicorn_.written())
            why += "\nUnicorn stored " + std::to_string(size) + " bytes at " + hex(address, 5);
        return Outcome::differed;
    }

private:
    void put_back(const Registers& before, const FpuState& fpu_before)
    {
        std::memcpy(guest_memory, shadow_.data(), MEMORY_SIZE);
        set_our_registers(before);
        x87_unit = fpu_before;
    }

    std::string compare_registers(const Registers& theirs, std::uint32_t undefined_flags)
    {
        const Registers mine = our_registers();
        std::string why;
        for (unsigned n = 0; n < 8; ++n)
            if (mine.r[n] != theirs.r[n])
                why += std::string(REGISTER_NAMES[n]) + " " + hex(mine.r[n], 8) + " against " +
                       hex(theirs.r[n], 8) + "; ";
        for (unsigned n = 0; n < 6; ++n)
            if (mine.seg[n] != theirs.seg[n])
                why += std::string(SEGMENT_NAMES[n]) + " " + hex(mine.seg[n], 4) + " against " +
                       hex(theirs.seg[n], 4) + "; ";
        if (mine.ip != theirs.ip)
            why += "IP " + hex(mine.ip, 4) + " against " + hex(theirs.ip, 4) + "; ";
        const std::uint32_t compared = COMPARED_FLAGS & ~undefined_flags;
        if ((mine.eflags & compared) != (theirs.eflags & compared))
            why += "FLAGS " + hex(mine.eflags & compared, 8) + " against " + hex(theirs.eflags & compared, 8) +
                   " (compared bits " + hex(compared, 8) + "); ";
        return why;
    }

    std::string compare_memory()
    {
        if (std::memcmp(guest_memory, shadow_.data(), MEMORY_SIZE) == 0)
            return {};
        std::uint32_t a = 0;
        while (guest_memory[a] == shadow_[a])
            ++a;
        return "memory at " + hex(a, 5) + ": " + hex(guest_memory[a], 2) + " against " + hex(shadow_[a], 2);
    }

    // C1 and the exception flags are not compared; the status word is then taken over
    // from Unicorn, so that both go on equal.
    std::string compare_x87(std::uint16_t conditions)
    {
        std::string why;
        for (unsigned p = 0; p < 8; ++p) {
            const Extended mine = to_extended(x87_unit.registers[p]), theirs = unicorn_.physical(p);
            if (!same_extended(mine, theirs))
                why += "R" + std::to_string(p) + " " + hex(mine.sign_exponent, 4) + ":" + hex(mine.significand, 16) +
                       " against " + hex(theirs.sign_exponent, 4) + ":" + hex(theirs.significand, 16) + "; ";
        }
        const std::uint16_t status = unicorn_.fpu_register16(UC_X86_REG_FPSW);
        const std::uint16_t compared = fsw::TOP_MASK | conditions;
        if ((x87_unit.status & compared) != (status & compared))
            why += "status " + hex(x87_unit.status, 4) + " against " + hex(status, 4) + "; ";
        const std::uint16_t tags = unicorn_.fpu_register16(UC_X86_REG_FPTAG);
        if (x87_unit.tags != tags)
            why += "tags " + hex(x87_unit.tags, 4) + " against " + hex(tags, 4) + "; ";
        x87_unit.status = status;
        return why;
    }

    RealModeUnicorn unicorn_;
    std::vector<std::uint8_t> shadow_;
    bool ok_ = false;
    std::string start_error_;
};


// clang-format off
constexpr X87Kind X87_KINDS[] = {
    {"FADD", Stack::reads_st0}, {"FMUL", Stack::reads_st0}, {"FCOM", Stack::reads_st0}, {"FCOMP", Stack::reads_st0},
    {"FSUB", Stack::reads_st0}, {"FSUBR", Stack::reads_st0}, {"FDIV", Stack::reads_st0}, {"FDIVR", Stack::reads_st0},
    {"FIADD", Stack::reads_st0}, {"FIMUL", Stack::reads_st0}, {"FICOM", Stack::reads_st0}, {"FICOMP", Stack::reads_st0},
    {"FISUB", Stack::reads_st0}, {"FISUBR", Stack::reads_st0}, {"FIDIV", Stack::reads_st0}, {"FIDIVR", Stack::reads_st0},
    {"FADDP", Stack::reads_st0}, {"FMULP", Stack::reads_st0}, {"FSUBP", Stack::reads_st0}, {"FSUBRP", Stack::reads_st0},
    {"FDIVP", Stack::reads_st0}, {"FDIVRP", Stack::reads_st0}, {"FUCOM", Stack::reads_st0}, {"FUCOMP", Stack::reads_st0},
    {"FCOMPP", Stack::reads_st0_st1}, {"FUCOMPP", Stack::reads_st0_st1},
    {"FLD", Stack::pushes}, {"FILD", Stack::pushes}, {"FLD1", Stack::pushes}, {"FLDZ", Stack::pushes},
    {"FLDPI", Stack::pushes, fsw::C0 | fsw::C2 | fsw::C3, true}, {"FLDL2T", Stack::pushes, fsw::C0 | fsw::C2 | fsw::C3, true},
    {"FLDL2E", Stack::pushes, fsw::C0 | fsw::C2 | fsw::C3, true}, {"FLDLG2", Stack::pushes, fsw::C0 | fsw::C2 | fsw::C3, true},
    {"FLDLN2", Stack::pushes, fsw::C0 | fsw::C2 | fsw::C3, true},
    {"FST", Stack::reads_st0}, {"FSTP", Stack::reads_st0}, {"FIST", Stack::reads_st0}, {"FISTP", Stack::reads_st0},
    {"FXCH", Stack::reads_st0}, {"FCHS", Stack::reads_st0}, {"FABS", Stack::reads_st0}, {"FTST", Stack::reads_st0},
    {"FXAM", Stack::reads_st0}, {"FRNDINT", Stack::reads_st0},
    {"FNOP", Stack::none}, {"FNCLEX", Stack::none}, {"FNINIT", Stack::none}, {"FNSTSW", Stack::none},
    {"FNSTCW", Stack::none}, {"FLDCW", Stack::none}, {"FFREE", Stack::none}, {"FINCSTP", Stack::none, 0}, {"FDECSTP", Stack::none, 0},
};
// clang-format on

inline const X87Kind* x87_kind(const char* mnemonic)
{
    for (const X87Kind& k : X87_KINDS)
        if (std::strcmp(k.mnemonic, mnemonic) == 0)
            return &k;
    return nullptr;
}

inline x86::X86Instruction decoded(const Bytes& b)
{
    return x86::decode_x86([&](unsigned k) { return k < b.size() ? b[k] : std::uint8_t{0}; }, CODE_IP);
}

// Whether the executor builds the instruction at CS:IP (a row not built yet, or an
// encoding it rejects, gets the handler of an invalid instruction).
inline bool built_at_ip()
{
    static const Handler invalid = [] {
        Op op{};
        build_invalid(x86::X86Instruction{}, op);
        return op.fn;
    }();
    DecodeCursor c{cpu.CS, cpu.IP};
    Op op{};
    decode_pc_instruction(c, op);
    return op.fn != invalid;
}

// --- Undefined flags ---

struct UndefinedFlags {
    Family family;
    int sub;  // -1: any
    std::uint32_t flags;
};

// What Intel leaves undefined, by family and operation; shifts add what their count makes
// undefined (see shift_flags).
constexpr UndefinedFlags UNDEFINED_FLAGS[] = {
    {Family::alu, static_cast<int>(x86::Alu::and_), flag::AF},
    {Family::alu, static_cast<int>(x86::Alu::or_), flag::AF},
    {Family::alu, static_cast<int>(x86::Alu::xor_), flag::AF},
    {Family::test, -1, flag::AF},
    {Family::unary, static_cast<int>(x86::Unary::test), flag::AF},
    {Family::unary, static_cast<int>(x86::Unary::mul), flag::SF | flag::ZF | flag::AF | flag::PF},
    {Family::unary, static_cast<int>(x86::Unary::imul), flag::SF | flag::ZF | flag::AF | flag::PF},
    {Family::unary, static_cast<int>(x86::Unary::div), flag::STATUS},
    {Family::unary, static_cast<int>(x86::Unary::idiv), flag::STATUS},
    {Family::imul, -1, flag::SF | flag::ZF | flag::AF | flag::PF},
    {Family::bcd, static_cast<int>(x86::Bcd::daa), flag::OF},
    {Family::bcd, static_cast<int>(x86::Bcd::das), flag::OF},
    {Family::bcd, static_cast<int>(x86::Bcd::aaa), flag::OF | flag::SF | flag::ZF | flag::PF},
    {Family::bcd, static_cast<int>(x86::Bcd::aas), flag::OF | flag::SF | flag::ZF | flag::PF},
    {Family::bcd, static_cast<int>(x86::Bcd::aam), flag::OF | flag::AF | flag::CF},
    {Family::bcd, static_cast<int>(x86::Bcd::aad), flag::OF | flag::AF | flag::CF},
    {Family::bit_test, -1, flag::OF | flag::SF | flag::AF | flag::PF},
    {Family::bit_scan, -1, flag::CF | flag::OF | flag::SF | flag::AF | flag::PF},
};

inline unsigned shift_count(const x86::X86Instruction& insn, const Registers& before)
{
    const x86::Operand o = insn.entry.family == Family::double_shift ? insn.entry.operands[2] : insn.entry.operands[1];
    const unsigned count = o == x86::Operand::One  ? 1
                           : o == x86::Operand::CL ? before.r[1] & 0xFF
                                                   : insn.immediate.value;
    return count & 31;
}

// A shift by 0 changes no flag; AF is undefined after any other, OF after a count other
// than 1, and CF after SHL, SHR and SAR by the operand's width or more.
//
// Unicorn with a memory-write hook (ours, for the shadow copy) loses the value CF and OF
// come from when SHL, SHR or SAR write memory with the count in CL, and when SHLD or SHRD
// write memory: it gives SAR word [mem],CL by 10 of AF9B CF 0 and OF 1, without the hook
// CF 1 and OF 0. Those two flags are not compared there; the hand-picked cases check them.
inline std::uint32_t shift_flags(const x86::X86Instruction& insn, const Registers& before)
{
    const unsigned count = shift_count(insn, before);
    if (count == 0)
        return 0;
    const bool rotate = insn.entry.family == Family::shift && insn.entry.sub < static_cast<int>(x86::Shift::shl);
    std::uint32_t undefined = (count != 1 ? flag::OF : 0) | (rotate ? 0 : flag::AF);
    if (!rotate && insn.entry.family == Family::shift && count >= insn.operand_size)
        undefined |= flag::CF;
    const x86::Operand counter = insn.entry.family == Family::double_shift ? insn.entry.operands[2] : insn.entry.operands[1];
    const bool double_shift = insn.entry.family == Family::double_shift;
    if (!rotate && insn.memory_operand && (double_shift || counter == x86::Operand::CL))
        undefined |= flag::CF | flag::OF;
    return undefined;
}

inline std::uint32_t undefined_flags(const x86::X86Instruction& insn, const Registers& before)
{
    if (insn.entry.family == Family::shift || insn.entry.family == Family::double_shift)
        return shift_flags(insn, before);
    for (const UndefinedFlags& u : UNDEFINED_FLAGS)
        if (u.family == insn.entry.family && (u.sub < 0 || u.sub == insn.entry.sub))
            return u.flags;
    return 0;
}

}  // namespace differential
