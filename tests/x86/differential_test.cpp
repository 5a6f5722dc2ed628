// The -x CPU against Unicorn's real-mode x86: random instruction streams of every form
// the opcode maps describe and the executor builds, then a table of hand-picked cases.
// After each instruction both machines must agree on the eight 32-bit registers, the
// segment registers, IP, the FLAGS bits the instruction defines, the whole 1 MB of
// memory, and after an x87 instruction on the x87 registers, TOP, the tags and C0 C2 C3.
//
// An instruction that raises an interrupt in both (BOUND out of range, a fault) is not
// compared further: Unicorn stops before it delivers one. The table has BOUND's.
//
// Left out of the random streams: transfers of control, port I/O (IN, OUT, INS, OUTS),
// INT, INTO, IRET, HLT, CPUID, RDTSC, LOCK, REP on anything but a string instruction
// (Unicorn takes some of those as newer instructions), and REP with a count above 7. A
// row the executor does not build yet is skipped, so the streams grow with the executor.
//
// What Unicorn gets wrong, and so is left out: the frame pointers ENTER copies at a
// nesting level above 1 (it stores the same wrong word for each; the table has them).
// Of the x87 (see the x87 unit's own comparison): the stack faults (a push overwrites,
// an empty register reads its stale value), the transcendental instructions and partial
// remainders (double precision), FBLD, FBSTP, FXTRACT, FSCALE, FSQRT's condition bits,
// signalling NaNs that loads keep signalling, C1 and the exception flags of the status
// word, and the pointers FNSTENV and FNSAVE store. The streams keep the x87 stack
// between empty and full and load no NaN; the status word is taken over from Unicorn
// after each comparison, so that FNSTSW agrees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "machine/execute.h"
#include "machine/extended_state.h"
#include "machine/machine_kind.h"
#include "machine/memory.h"
#include "machine/x86/opcode_maps.h"
#include "machine/x86/real_decoder.h"
#include "machine/x86/real_families.h"
#include "machine/x87/execute_x87.h"
#include "platform/run_flags.h"
#include "tests/support/unicorn_x86.h"

namespace {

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
    std::uint32_t r[8];      // EAX ECX EDX EBX ESP EBP ESI EDI
    std::uint16_t seg[6];    // ES CS SS DS FS GS
    std::uint16_t ip;
    std::uint32_t eflags;
};

const char* const REGISTER_NAMES[8] = {"EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI"};
const char* const SEGMENT_NAMES[6] = {"ES", "CS", "SS", "DS", "FS", "GS"};

std::string hex(std::uint64_t v, int digits);
std::string hex_bytes(const Bytes& b);

std::string describe(const Registers& s)
{
    std::string text;
    for (unsigned n = 0; n < 8; ++n)
        text += std::string(REGISTER_NAMES[n]) + "=" + hex(s.r[n], 8) + " ";
    for (unsigned n = 0; n < 6; ++n)
        text += std::string(SEGMENT_NAMES[n]) + "=" + hex(s.seg[n], 4) + " ";
    return text + "FLAGS=" + hex(s.eflags, 8);
}

// --- The -x machine ---

Registers our_registers()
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

void set_our_registers(const Registers& s)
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
void reset_ours(std::uint32_t seed)
{
    machine_kind = MachineKind::extended;
    run_active = 0;
    stop_request = 0;
    display_buffer = nullptr;
    cpu_reset();
    ext = ExtendedState{};
    cpu_halted = false;
    x87_unit = fpu_power_on();
    std::mt19937 random(seed);
    for (std::uint32_t a = 0; a < MEMORY_SIZE; ++a)
        guest_memory[a] = static_cast<std::uint8_t>(random());
}

// One instruction at CS:IP; false when the run stopped on it (its message is shown).
bool run_ours()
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
                  UC_ERR_OK;
    }
    bool ok() const { return ok_; }
    void write(std::uint32_t address, const std::uint8_t* bytes, std::size_t count) { uc_mem_write(uc_, address, bytes, count); }
    void read(std::uint32_t address, std::uint8_t* bytes, std::size_t count) { uc_mem_read(uc_, address, bytes, count); }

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
    std::string step(const Registers& s, std::size_t length, bool repeated = false)
    {
        load(s);
        written_.clear();
        interrupts_.clear();
        const std::uint32_t at = (std::uint32_t{s.seg[1]} << 4) + s.ip;
        uc_ctl_remove_cache(uc_, at, at + static_cast<std::uint32_t>(length));
        uc_err e = uc_emu_start(uc_, at, MEMORY_SIZE, 0, 1);
        for (unsigned more = 0; repeated && e == UC_ERR_OK && read32(UC_X86_REG_IP) == s.ip && more < 64; ++more)
            e = uc_emu_start(uc_, at, MEMORY_SIZE, 0, 1);
        if (e != UC_ERR_OK)
            return std::string("Unicorn stopped: ") + uc_strerror(e);
        if (!interrupts_.empty())
            return {};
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
    void set_fpu_register16(int reg, std::uint16_t v)
    {
        const std::uint32_t value = v;
        uc_reg_write(uc_, reg, &value);
    }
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
    bool ok_ = false;
    std::vector<Range> written_;
    std::vector<std::uint32_t> interrupts_;
};

}  // namespace

namespace {

// --- Both machines side by side ---

std::string hex(std::uint64_t v, int digits)
{
    char text[20];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(v));
    return text;
}

std::string hex_bytes(const Bytes& b)
{
    std::string s;
    for (std::uint8_t x : b)
        s.append(hex(x, 2)).append(" ");
    return s;
}

bool same_extended(const Extended& a, const Extended& b)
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
            const auto word = [&](std::uint32_t a) { return static_cast<std::uint16_t>(shadow_[a] | shadow_[a + 1] << 8); };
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
                why += std::string(REGISTER_NAMES[n]) + " " + hex(mine.r[n], 8) + " against " + hex(theirs.r[n], 8) + "; ";
        for (unsigned n = 0; n < 6; ++n)
            if (mine.seg[n] != theirs.seg[n])
                why += std::string(SEGMENT_NAMES[n]) + " " + hex(mine.seg[n], 4) + " against " + hex(theirs.seg[n], 4) + "; ";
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

}  // namespace

namespace {

// --- What the random streams run ---

bool same_family(Family f, std::initializer_list<Family> set)
{
    for (Family g : set)
        if (f == g)
            return true;
    return false;
}

// Families that leave the instruction stream or the CPU, and the table's structure rows.
bool left_out(Family f, std::uint8_t sub)
{
    using enum Family;
    const bool port_string = f == string && (sub == static_cast<int>(x86::StringOp::ins) ||
                                             sub == static_cast<int>(x86::StringOp::outs));
    return port_string || same_family(f, {invalid, prefix, two_byte, group, jcc, jmp, call, ret, loop, interrupt,
                                           iret, in, out, hlt, cpuid, rdtsc});
}

constexpr X87Kind X87_KINDS[] = {
    {"FADD", Stack::reads_st0}, {"FMUL", Stack::reads_st0}, {"FCOM", Stack::reads_st0}, {"FCOMP", Stack::reads_st0},
    {"FSUB", Stack::reads_st0}, {"FSUBR", Stack::reads_st0}, {"FDIV", Stack::reads_st0}, {"FDIVR", Stack::reads_st0},
    {"FIADD", Stack::reads_st0}, {"FIMUL", Stack::reads_st0}, {"FICOM", Stack::reads_st0}, {"FICOMP", Stack::reads_st0},
    {"FISUB", Stack::reads_st0}, {"FISUBR", Stack::reads_st0}, {"FIDIV", Stack::reads_st0}, {"FIDIVR", Stack::reads_st0},
    {"FADDP", Stack::reads_st0}, {"FMULP", Stack::reads_st0}, {"FSUBP", Stack::reads_st0}, {"FSUBRP", Stack::reads_st0},
    {"FDIVP", Stack::reads_st0}, {"FDIVRP", Stack::reads_st0}, {"FUCOM", Stack::reads_st0}, {"FUCOMP", Stack::reads_st0},
    {"FCOMPP", Stack::reads_st0_st1}, {"FUCOMPP", Stack::reads_st0_st1},
    {"FLD", Stack::pushes}, {"FILD", Stack::pushes}, {"FLD1", Stack::pushes}, {"FLDZ", Stack::pushes},
    {"FLDPI", Stack::pushes}, {"FLDL2T", Stack::pushes}, {"FLDL2E", Stack::pushes}, {"FLDLG2", Stack::pushes},
    {"FLDLN2", Stack::pushes},
    {"FST", Stack::reads_st0}, {"FSTP", Stack::reads_st0}, {"FIST", Stack::reads_st0}, {"FISTP", Stack::reads_st0},
    {"FXCH", Stack::reads_st0}, {"FCHS", Stack::reads_st0}, {"FABS", Stack::reads_st0}, {"FTST", Stack::reads_st0},
    {"FXAM", Stack::reads_st0}, {"FRNDINT", Stack::reads_st0},
    {"FNOP", Stack::none}, {"FNCLEX", Stack::none}, {"FNINIT", Stack::none}, {"FNSTSW", Stack::none},
    {"FNSTCW", Stack::none}, {"FFREE", Stack::none}, {"FINCSTP", Stack::none, 0}, {"FDECSTP", Stack::none, 0},
};

const X87Kind* x87_kind(const char* mnemonic)
{
    for (const X87Kind& k : X87_KINDS)
        if (std::strcmp(k.mnemonic, mnemonic) == 0)
            return &k;
    return nullptr;
}

// One row of the maps (a group entry, an x87 form) as the generator emits it.
struct Form {
    std::string name;
    Bytes opcode;        // one byte, or 0F and one
    int reg = -1;        // the ModRM reg field a group entry or an x87 form requires
    int modrm = -1;      // the whole ModRM of an x87 form of its own
    int mod = -1;        // 3: a register x87 form; 0: a memory one (mod 0-2)
    Family family = Family::invalid;
    std::uint8_t sub = 0;
    const X87Kind* x87 = nullptr;
};

void add_row(std::vector<Form>& forms, const x86::OpcodeRow& row, const Bytes& opcode)
{
    const std::string name = std::string(row.mnemonic) + " " + hex_bytes(opcode);
    if (row.family == Family::group) {
        for (unsigned reg = 0; reg < 8; ++reg) {
            const x86::OpcodeRow& entry = x86::group_entry(static_cast<x86::Group>(row.sub), reg);
            if (entry.valid() && !left_out(entry.family, entry.sub))
                forms.push_back({std::string(entry.mnemonic) + " " + hex_bytes(opcode) + "/" + std::to_string(reg), opcode,
                                 static_cast<int>(reg), -1, -1, entry.family, entry.sub});
        }
    } else if (row.family == Family::x87) {
        std::set<const x86::X87Form*> seen;
        for (unsigned modrm = 0; modrm < 256; ++modrm) {
            const x86::X87Form* f = x86::x87_form(static_cast<std::uint8_t>(opcode[0]), static_cast<std::uint8_t>(modrm));
            if (f == nullptr || !seen.insert(f).second || x87_kind(f->mnemonic) == nullptr)
                continue;
            Form form{std::string(f->mnemonic) + " " + hex_bytes(opcode) + (f->register_form ? "reg /" : "mem /") +
                          std::to_string(f->reg),
                      opcode, f->reg, f->modrm, f->register_form ? 3 : 0, row.family, row.sub, x87_kind(f->mnemonic)};
            forms.push_back(form);
        }
    } else if (row.valid() && !left_out(row.family, row.sub)) {
        forms.push_back({name, opcode, -1, -1, -1, row.family, row.sub});
    }
}

std::vector<Form> all_forms()
{
    std::vector<Form> forms;
    for (unsigned op = 0; op < 256; ++op) {
        if (x86::one_byte_map[op].family == Family::two_byte) {
            for (unsigned op2 = 0; op2 < 256; ++op2)
                if (op2 != 0xFF)  // 0F FF: the host's services
                    add_row(forms, x86::two_byte_map[op2], {0x0F, static_cast<std::uint8_t>(op2)});
        } else {
            add_row(forms, x86::one_byte_map[op], {static_cast<std::uint8_t>(op)});
        }
    }
    return forms;
}

// The form's bytes with the prefixes given and random ModRM, SIB, displacement and
// immediates, cut to the decoded length.
Bytes instance(const Form& f, const Bytes& prefixes, std::mt19937& random)
{
    Bytes b = prefixes;
    b.insert(b.end(), f.opcode.begin(), f.opcode.end());
    const std::size_t m = b.size();
    while (b.size() < x86::MAX_LENGTH)
        b.push_back(static_cast<std::uint8_t>(random()));
    if (f.reg >= 0)
        b[m] = static_cast<std::uint8_t>((b[m] & ~0x38) | f.reg << 3);
    if (f.mod == 3)
        b[m] |= 0xC0;
    if (f.mod == 0 && b[m] >= 0xC0)
        b[m] &= 0x7F;
    if (f.modrm >= 0)
        b[m] = static_cast<std::uint8_t>(f.modrm);
    const x86::X86Instruction insn = x86::decode_x86([&](unsigned k) { return k < b.size() ? b[k] : std::uint8_t{0}; });
    b.resize(insn.length);
    return b;
}

x86::X86Instruction decoded(const Bytes& b)
{
    return x86::decode_x86([&](unsigned k) { return k < b.size() ? b[k] : std::uint8_t{0}; }, CODE_IP);
}

// Whether the executor builds the instruction at CS:IP (a row not built yet, or an
// encoding it rejects, gets the handler of an invalid instruction).
bool built(const Bytes&)
{
    static const Handler invalid = [] {
        Op op{};
        build_invalid(x86::X86Instruction{}, op);
        return op.fn;
    }();
    DecodeCursor c{cpu.CS, cpu.IP};
    Op op{};
    decode_real_instruction(c, op);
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

unsigned shift_count(const x86::X86Instruction& insn, const Registers& before)
{
    const x86::Operand o = insn.entry.family == Family::double_shift ? insn.entry.operands[2] : insn.entry.operands[1];
    const unsigned count = o == x86::Operand::One ? 1 : o == x86::Operand::CL ? before.r[1] & 0xFF : insn.immediate.value;
    return count & 31;
}

// A shift by 0 changes no flag; AF is undefined after any other, OF after a count other
// than 1, and CF after SHL, SHR and SAR by the operand's width or more.
std::uint32_t shift_flags(const x86::X86Instruction& insn, const Registers& before)
{
    const unsigned count = shift_count(insn, before);
    if (count == 0)
        return 0;
    const bool rotate = insn.entry.family == Family::shift && insn.entry.sub < static_cast<int>(x86::Shift::shl);
    std::uint32_t undefined = (count != 1 ? flag::OF : 0) | (rotate ? 0 : flag::AF);
    if (!rotate && insn.entry.family == Family::shift && count >= insn.operand_size)
        undefined |= flag::CF;
    return undefined;
}

std::uint32_t undefined_flags(const x86::X86Instruction& insn, const Registers& before)
{
    if (insn.entry.family == Family::shift || insn.entry.family == Family::double_shift)
        return shift_flags(insn, before);
    for (const UndefinedFlags& u : UNDEFINED_FLAGS)
        if (u.family == insn.entry.family && (u.sub < 0 || u.sub == insn.entry.sub))
            return u.flags;
    return 0;
}

}  // namespace

namespace {

// --- The random streams ---

std::uint32_t random_value(std::mt19937& random)
{
    switch (random() % 4) {
    case 0: return random() % 0x100;
    case 1: return random() & 0xFFFF;
    default: return static_cast<std::uint32_t>(random());
    }
}

// The memory operand's offset within its segment, and its linear address.
std::uint32_t operand_offset(const x86::X86Instruction& insn, const Registers& s)
{
    const x86::EffectiveAddress& a = insn.address;
    std::uint32_t sum = static_cast<std::uint32_t>(a.displacement);
    if (a.base != x86::NO_REGISTER)
        sum += s.r[a.base];
    if (a.index != x86::NO_REGISTER)
        sum += s.r[a.index] * a.scale;
    return a.address_size == 16 ? sum & 0xFFFF : sum;
}

std::uint32_t operand_linear(const x86::X86Instruction& insn, const Registers& s)
{
    return (std::uint32_t{s.seg[static_cast<unsigned>(insn.address.segment)]} << 4) + operand_offset(insn, s);
}

// A real operand Unicorn loads as this machine does: no NaN (a signalling one stays
// signalling there), and of an extended real only the encodings a Pentium accepts.
bool plain_real_operand(const x86::X86Instruction& insn, std::uint32_t linear)
{
    const std::uint8_t opcode = insn.opcode & 0xFF;
    const unsigned reg = insn.reg();
    auto bytes = [&](unsigned n) {
        std::uint64_t v = 0;
        for (unsigned i = n; i-- > 0;)
            v = (v << 8) | guest_memory[linear + i];
        return v;
    };
    if (opcode == 0xD8 || (opcode == 0xD9 && reg == 0))
        return (bytes(4) & 0x7F800000u) != 0x7F800000u || (bytes(4) & 0x007FFFFFu) == 0;
    if (opcode == 0xDC || (opcode == 0xDD && reg == 0)) {
        const std::uint64_t v = bytes(8);
        return (v & 0x7FF0000000000000u) != 0x7FF0000000000000u || (v & 0x000FFFFFFFFFFFFFu) == 0;
    }
    if (opcode == 0xDB && reg == 5) {
        const std::uint64_t significand = bytes(8);
        const unsigned exponent = (guest_memory[linear + 8] | guest_memory[linear + 9] << 8) & 0x7FFF;
        const bool integer_bit = (significand >> 63) != 0;
        if (exponent == 0)
            return !integer_bit;
        if (exponent == 0x7FFF)
            return significand == 0x8000000000000000u;
        return integer_bit;
    }
    return true;
}

// Whether the stack holds what the x87 form reads and has room for what it pushes.
bool x87_can_run(const Form& f, const x86::X86Instruction& insn)
{
    const unsigned i = insn.rm();
    const bool sti = f.mod == 3 && f.modrm < 0;
    switch (f.x87->needs) {
    case Stack::none: return true;
    case Stack::pushes: return st_empty(x87_unit, 7) && (!sti || !st_empty(x87_unit, i));
    case Stack::reads_st0: return !st_empty(x87_unit, 0) && (!sti || !st_empty(x87_unit, i));
    case Stack::reads_st0_sti: return !st_empty(x87_unit, 0) && !st_empty(x87_unit, i);
    case Stack::reads_st0_st1: return !st_empty(x87_unit, 0) && !st_empty(x87_unit, 1);
    }
    return false;
}

// Prefixes in random order: operand and address size, a segment, REP for strings.
Bytes random_prefixes(const Form& f, std::mt19937& random)
{
    static const std::uint8_t segments[] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65};
    Bytes p;
    if (random() % 4 == 0)
        p.push_back(0x66);
    if (random() % 6 == 0)
        p.push_back(0x67);
    if (random() % 4 == 0)
        p.push_back(segments[random() % 6]);
    if (f.family == Family::string && random() % 3 == 0)
        p.push_back(random() % 2 ? 0xF3 : 0xF2);
    std::shuffle(p.begin(), p.end(), random);
    if (!p.empty() && random() % 8 == 0)
        p.push_back(p.front());
    return p;
}

// Makes the state one the instruction can run from in both machines, or says it cannot
// (a 32-bit offset past the segment, which stops the run here; an x87 operand Unicorn
// loads another way; a result Intel leaves undefined: a 16-bit double shift past 16,
// a 16-bit BSWAP).
bool prepare(const Form& f, const x86::X86Instruction& insn, Registers& s, std::mt19937& random)
{
    if (insn.memory_operand && insn.address_size == 32 && operand_offset(insn, s) > 0xFFF0)
        return false;
    if (f.family == Family::string) {
        if (insn.prefixes.rep != x86::Rep::none) {
            const std::uint32_t count = random() % 8;
            s.r[1] = insn.address_size == 32 ? count : (s.r[1] & 0xFFFF0000u) | count;
        }
        if (insn.address_size == 32 && (s.r[6] > 0xFFF0 || s.r[7] > 0xFFF0))
            return false;
    }
    if (f.family == Family::double_shift && insn.operand_size == 16 && shift_count(insn, s) > 16)
        return false;
    if (f.family == Family::bswap && insn.operand_size == 16)  // undefined
        return false;
    if (f.x87 != nullptr) {
        if (!x87_can_run(f, insn))
            return false;
        if (insn.memory_operand && !plain_real_operand(insn, operand_linear(insn, s)))
            return false;
    }
    return true;
}

// Data segments stay low and TF clear (a trap would follow the next instruction).
void keep_in_bounds(Registers& s)
{
    for (unsigned n : {0u, 2u, 3u, 4u, 5u})
        if (s.seg[n] > DATA_SEGMENT_LIMIT)
            s.seg[n] &= 0x7FFF;
    s.seg[1] = CODE_SEGMENT;
    s.ip = CODE_IP;
    s.eflags &= ~flag::TF;
}

TEST(DifferentialAgainstUnicorn, RandomStreamsAgree)
{
    std::mt19937 random(20261224);
    Differential both(7);
    ASSERT_TRUE(both.ok()) << "Unicorn does not start a real-mode x86: " << both.start_error();

    Registers s = our_registers();
    for (unsigned n = 0; n < 8; ++n)
        s.r[n] = random_value(random);
    for (unsigned n : {0u, 2u, 3u, 4u, 5u})
        s.seg[n] = static_cast<std::uint16_t>(random() % DATA_SEGMENT_LIMIT);
    s.eflags = 2 | (random() & flag::STATUS);
    keep_in_bounds(s);
    set_our_registers(s);

    // The forms the executor builds: a trial decode of a few instances each.
    std::vector<Form> forms;
    for (const Form& f : all_forms())
        for (unsigned trial = 0; trial < 16; ++trial) {
            const Bytes code = instance(f, {}, random);
            both.place(code);
            if (built(code)) {
                forms.push_back(f);
                break;
            }
        }
    ASSERT_FALSE(forms.empty());

    std::map<std::string, unsigned> ran;
    std::vector<std::string> trail;
    const unsigned steps = 30000;
    unsigned done = 0, stopped = 0, interrupted = 0;
    std::string failure;
    // The stops of the -x machine (a division overflow, say) show their messages.
    testing::internal::CaptureStdout();
    for (unsigned picks = 0; done < steps && picks < 20 * steps; ++picks) {
        const Form& f = forms[random() % forms.size()];
        Bytes code = instance(f, random_prefixes(f, random), random);
        // Unicorn copies garbage for ENTER's outer frame pointers: the level, ENTER's last
        // byte, stays 0 or 1 (the table has deeper ones).
        if (f.family == Family::enter)
            code.back() &= 1;
        s = our_registers();
        if (random() % 16 == 0)
            s.r[random() % 8] = random_value(random);
        keep_in_bounds(s);
        const x86::X86Instruction insn = decoded(code);
        if (!insn.valid || !prepare(f, insn, s, random))
            continue;
        set_our_registers(s);
        both.place(code);
        if (!built(code))
            continue;

        trail.push_back(hex_bytes(code) + "(" + f.name + ")");
        if (trail.size() > 8)
            trail.erase(trail.begin());
        std::string why;
        const auto outcome = both.step(code.size(), undefined_flags(insn, s), f.x87, insn.prefixes.rep != x86::Rep::none, why);
        if (outcome == Differential::Outcome::both_interrupted) {
            ++interrupted;
            trail.pop_back();
            continue;
        }
        if (outcome == Differential::Outcome::ours_stopped) {
            ++stopped;
            trail.pop_back();
            continue;
        }
        if (outcome != Differential::Outcome::agreed) {
            failure = why + "\nafter step " + std::to_string(done) + ":";
            for (const std::string& t : trail)
                failure.append("\n  ").append(t);
            break;
        }
        ++ran[f.name];
        ++done;
    }
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(failure.empty()) << failure;
    EXPECT_EQ(done, steps) << "the generator skipped most of its picks";
    EXPECT_LT(stopped + interrupted, steps / 10) << "the machines stopped on many instructions the generator chose";
    for (const Form& f : forms)
        EXPECT_GT(ran[f.name], 0u) << f.name << " is built but never ran";
}

}  // namespace

namespace {

// --- Hand-picked cases ---

// Data segments apart from each other, SP mid-segment.
constexpr std::uint16_t DS_ = 0x1000, ES_ = 0x2000, SS_ = 0x3000, FS_ = 0x4000, GS_ = 0x5000;

Registers case_start()
{
    Registers s{};
    s.seg[0] = ES_, s.seg[1] = CODE_SEGMENT, s.seg[2] = SS_, s.seg[3] = DS_, s.seg[4] = FS_, s.seg[5] = GS_;
    s.r[4] = 0x1000;
    s.ip = CODE_IP;
    s.eflags = 2;
    return s;
}

std::uint32_t at(std::uint16_t segment, std::uint16_t offset) { return (std::uint32_t{segment} << 4) + offset; }

template <class T>
Bytes bytes_of(T value)
{
    Bytes b(sizeof(T));
    std::memcpy(b.data(), &value, sizeof(T));
    return b;
}

struct Stored {
    std::uint32_t linear;
    Bytes bytes;
};

// A case's name as a test name: letters and digits, the rest as underscores.
template <class C>
std::string case_name(const testing::TestParamInfo<C>& info)
{
    std::string out;
    for (char ch : info.param.name)
        out += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return out;
}

struct Case {
    std::string name;
    std::vector<Bytes> program;  // one instruction after another, each compared
    std::function<void(Registers&)> setup = [](Registers&) {};
    std::vector<Stored> memory = {};
};

// Control words: every exception masked, extended precision, the rounding in bits 10-11.
Bytes control_word(std::uint16_t rounding) { return bytes_of<std::uint16_t>(0x037F | rounding); }

// FLDCW [0200], then the rest with the control word of `rounding` in force.
Case rounded(const std::string& name, std::uint16_t rounding, std::vector<Bytes> rest, std::vector<Stored> memory)
{
    rest.insert(rest.begin(), Bytes{0xD9, 0x2E, 0x00, 0x02});
    memory.push_back({at(DS_, 0x0200), control_word(rounding)});
    return {name, rest, [](Registers&) {}, memory};
}

std::vector<Case> agreeing_cases()
{
    const Bytes fld_m64{0xDD, 0x06, 0x08, 0x02}, fistp_m16{0xDF, 0x1E, 0x10, 0x02}, fld1{0xD9, 0xE8},
        fdivrp{0xDE, 0xF1}, fstp_m80{0xDB, 0x3E, 0x10, 0x02}, fstp_m32{0xD9, 0x1E, 0x10, 0x02};
    const Stored minus_two_and_a_half{at(DS_, 0x0208), bytes_of(-2.5)}, three{at(DS_, 0x0208), bytes_of(3.0)};
    std::vector<Case> cases = {
        // Prefix combinations.
        {"operand size with ES", {{0x26, 0x66, 0x8B, 0x04}}, [](Registers& s) { s.r[6] = 0x10; },
         {{at(ES_, 0x10), {0x11, 0x22, 0x33, 0x44}}}},
        {"FS with a SIB address", {{0x64, 0x67, 0x8B, 0x44, 0x88, 0x08}},
         [](Registers& s) { s.r[0] = 0x100, s.r[1] = 0x20; }, {{at(FS_, 0x188), {0xAB, 0xCD}}}},
        {"GS on a store", {{0x65, 0x01, 0x91, 0x34, 0x12}}, [](Registers& s) { s.r[2] = 0x8001, s.r[3] = 0x10, s.r[7] = 0x1; }},
        {"operand size twice", {{0x66, 0x66, 0x40}}, [](Registers& s) { s.r[0] = 0xFFFF; }},
        {"the last segment override counts", {{0x26, 0x2E, 0x8B, 0x07}}, [](Registers& s) { s.r[3] = 0x0200; }},
        {"DS instead of BP's SS", {{0x3E, 0x8B, 0x46, 0x02}}, [](Registers& s) { s.r[5] = 0x0300; }},
        {"the last REP counts", {{0xF3, 0xF2, 0xA6}}, [](Registers& s) { s.r[1] = 5, s.r[6] = 0x40, s.r[7] = 0x40; },
         {{at(DS_, 0x40), {1, 2, 3, 4, 5}}, {at(ES_, 0x40), {9, 9, 3, 9, 9}}}},
        {"REP with ECX and EDI", {{0xF3, 0x67, 0xAA}}, [](Registers& s) { s.r[1] = 3, s.r[7] = 0x10, s.r[0] = 0x5A; }},
        // Offsets wrap at 64 KB.
        {"[BX+SI+disp] past FFFF", {{0x8B, 0x80, 0xFF, 0xFF}}, [](Registers& s) { s.r[3] = 0x10, s.r[6] = 0x20; },
         {{at(DS_, 0x2F), {0x5A, 0xA5}}}},
        {"[BP+DI-2] below 0", {{0x89, 0x53, 0xFE}}, [](Registers& s) { s.r[2] = 0xBEEF; }},
        {"SP wraps under PUSHA", {{0x60}}, [](Registers& s) { s.r[4] = 0x0004, s.r[0] = 0x1111, s.r[7] = 0x7777; }},
        {"32-bit address just inside", {{0x67, 0x8B, 0x00}}, [](Registers& s) { s.r[0] = 0xFFF0; }},
        // MOV with a direct offset takes the offset from the instruction.
        {"MOV AX,[1234]", {{0xA1, 0x34, 0x12}}, {}, {{at(DS_, 0x1234), {0x78, 0x56}}}},
        {"MOV CS:[5678],EAX", {{0x2E, 0x66, 0xA3, 0x78, 0x56}}, [](Registers& s) { s.r[0] = 0xCAFEF00D; }},
        {"MOV AL,[dword 00000300]", {{0x67, 0xA0, 0x00, 0x03, 0x00, 0x00}}, {}, {{at(DS_, 0x300), {0x42}}}},
        // CLC, STC and CMC keep OF.
        {"CMC after an overflow", {{0x04, 0x7F}, {0xF5}, {0xF9}, {0xF8}}, [](Registers& s) { s.r[0] = 1; }},
        // Frames and pointers.
        {"ENTER at level 1", {{0xC8, 0x10, 0x00, 0x01}}, [](Registers& s) { s.r[5] = 0x2222; }},
        {"LEAVE with EBP", {{0x66, 0xC9}}, [](Registers& s) { s.r[5] = 0x0800; },
         {{at(SS_, 0x0800), {1, 2, 3, 4}}}},
        {"POPAD skips ESP", {{0x66, 0x61}}, [](Registers& s) { s.r[4] = 0x0F00; }},
        {"LSS SP,[BX]", {{0x0F, 0xB2, 0x27}}, [](Registers& s) { s.r[3] = 0x40; },
         {{at(DS_, 0x40), {0x00, 0x08, 0x00, 0x31}}}},
        {"LDS ESI,[BX]", {{0x66, 0xC5, 0x37}}, [](Registers& s) { s.r[3] = 0x40; },
         {{at(DS_, 0x40), {1, 2, 3, 4, 0x00, 0x12}}}},
        {"BOUND in range", {{0x62, 0x07}}, [](Registers& s) { s.r[0] = 0xFFFE, s.r[3] = 0x40; },
         {{at(DS_, 0x40), {0xF0, 0xFF, 0x10, 0x00}}}},
        // The x87 through the CPU's address forms.
        {"FLD with FS and a 32-bit address", {{0x64, 0x67, 0xDD, 0x04, 0x8D, 0x00, 0x02, 0x00, 0x00}, {0x64, 0xDB, 0x3E, 0x20, 0x00}},
         [](Registers& s) { s.r[1] = 2; }, {{at(FS_, 0x0208), bytes_of(1.0 / 3)}}},
        {"FNSTSW AX after FCOMPP", {{0xD9, 0xE8}, {0xD9, 0xEE}, {0xDE, 0xD9}, {0xDF, 0xE0}}},
        // Rounding: -2.5 to an integer, 1/3 to 64 bits, in each mode.
        rounded("FISTP, nearest", fcw::ROUND_NEAREST, {fld_m64, fistp_m16}, {minus_two_and_a_half}),
        rounded("FISTP, down", fcw::ROUND_DOWN, {fld_m64, fistp_m16}, {minus_two_and_a_half}),
        rounded("FISTP, up", fcw::ROUND_UP, {fld_m64, fistp_m16}, {minus_two_and_a_half}),
        rounded("FISTP, chop", fcw::ROUND_CHOP, {fld_m64, fistp_m16}, {minus_two_and_a_half}),
        rounded("1/3, down", fcw::ROUND_DOWN, {fld1, fld_m64, fdivrp, fstp_m80}, {three}),
        rounded("1/3, up", fcw::ROUND_UP, {fld1, fld_m64, fdivrp, fstp_m80}, {three}),
        rounded("1/3 to single, chop", fcw::ROUND_CHOP, {fld1, fld_m64, fdivrp, fstp_m32}, {three}),
        // Denormals: loaded, produced by an underflow, stored narrower.
        {"denormal single loaded", {{0xD9, 0x06, 0x00, 0x03}, {0xDB, 0x3E, 0x10, 0x03}}, {},
         {{at(DS_, 0x300), {0x01, 0x00, 0x00, 0x00}}}},
        {"underflow to a denormal double", {{0xDD, 0x06, 0x00, 0x03}, {0xDC, 0x0E, 0x08, 0x03}, {0xDD, 0x1E, 0x10, 0x03}}, {},
         {{at(DS_, 0x300), bytes_of(1e-300)}, {at(DS_, 0x308), bytes_of(1e-10)}}},
        {"denormal double to single", {{0xDD, 0x06, 0x00, 0x03}, {0xD9, 0x1E, 0x10, 0x03}}, {},
         {{at(DS_, 0x300), bytes_of(1e-40)}}},
    };
    return cases;
}

// Any x87 instruction of a case is compared in full (the kinds' table has no FLDCW).
const X87Kind* x87_kind_of(const x86::X86Instruction& insn)
{
    static const X87Kind any{"", Stack::none};
    if (insn.entry.family != Family::x87)
        return nullptr;
    const X87Kind* k = insn.x87 != nullptr ? x87_kind(insn.x87->mnemonic) : nullptr;
    return k != nullptr ? k : &any;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class AgreeingCase : public testing::TestWithParam<Case> {};

TEST_P(AgreeingCase, AgreesWithUnicorn)
{
    const Case& c = GetParam();
    Differential both(11);
    ASSERT_TRUE(both.ok()) << both.start_error();
    Registers s = case_start();
    if (c.setup)
        c.setup(s);
    set_our_registers(s);
    for (const Stored& m : c.memory)
        both.put(m.linear, m.bytes);
    for (const Bytes& code : c.program) {
        cpu.IP = CODE_IP;
        both.place(code);
        const x86::X86Instruction insn = decoded(code);
        ASSERT_TRUE(built(code)) << hex_bytes(code) << "is not built";
        std::string why;
        const auto outcome = both.step(code.size(), undefined_flags(insn, our_registers()), x87_kind_of(insn),
                                       insn.prefixes.rep != x86::Rep::none, why);
        ASSERT_EQ(outcome, Differential::Outcome::agreed) << hex_bytes(code) << why;
    }
}

INSTANTIATE_TEST_SUITE_P(HandPicked, AgreeingCase, testing::ValuesIn(agreeing_cases()), case_name<Case>);

}  // namespace

namespace {

// --- Cases Unicorn cannot judge: faults and stops it does not have ---

struct OwnCase {
    std::string name;
    std::vector<Bytes> program;
    std::function<void(Registers&)> setup;
    std::vector<Stored> memory;
    std::string message;  // shown by the last instruction's stop, or empty when it runs on
    std::function<void(const Registers& before, const Registers& after)> check;
};

Word word_at(std::uint32_t linear) { return static_cast<Word>(guest_memory[linear] | guest_memory[linear + 1] << 8); }

const Extended INDEFINITE{0xC000000000000000u, 0xFFFF};

std::vector<OwnCase> own_cases()
{
    const Bytes fld1{0xD9, 0xE8};
    return {
        {"a 32-bit offset past FFFF stops the run", {{0x67, 0x8B, 0x00}}, [](Registers& s) { s.r[0] = 0x10000; }, {},
         "Adresse au-dela de 64 Ko dans le segment\n",
         [](const Registers& before, const Registers& after) {
             EXPECT_EQ(after.ip, before.ip);
             EXPECT_EQ(after.r[0], before.r[0]);
         }},
        {"a 32-bit offset past FFFF in a string stops the run", {{0x67, 0xA4}}, [](Registers& s) { s.r[6] = 0x12345; }, {},
         "Adresse au-dela de 64 Ko dans le segment\n",
         [](const Registers& before, const Registers& after) { EXPECT_EQ(after.r[7], before.r[7]); }},
        {"an x87 encoding the Pentium lacks stops the run", {{0xD9, 0xD8}}, {}, {}, "Instruction INCONNUE\n",
         [](const Registers& before, const Registers& after) {
             EXPECT_EQ(after.ip, before.ip);
             EXPECT_EQ(x87_unit.tags, 0xFFFF);
         }},
        {"a ninth load overflows the x87 stack", {fld1, fld1, fld1, fld1, fld1, fld1, fld1, fld1, fld1}, {}, {}, "",
         [](const Registers&, const Registers&) {
             EXPECT_EQ(x87_unit.status & (fsw::IE | fsw::SF | fsw::C1), fsw::IE | fsw::SF | fsw::C1);
             EXPECT_EQ(to_extended(st(x87_unit, 0)).sign_exponent, INDEFINITE.sign_exponent);
             EXPECT_EQ(to_extended(st(x87_unit, 0)).significand, INDEFINITE.significand);
             EXPECT_EQ(physical_tag(x87_unit, physical_index(x87_unit, 0)), Tag::special);
         }},
        {"FADD of an empty register underflows", {{0xD8, 0xC1}}, {}, {}, "",
         [](const Registers&, const Registers&) {
             EXPECT_EQ(x87_unit.status & (fsw::IE | fsw::SF | fsw::C1), fsw::IE | fsw::SF);
         }},
        {"ENTER at level 3 copies two frame pointers", {{0xC8, 0x04, 0x00, 0x03}},
         [](Registers& s) { s.r[5] = 0x0F00, s.r[4] = 0x1000; },
         {{at(SS_, 0x0EFE), {0x11, 0x11}}, {at(SS_, 0x0EFC), {0x22, 0x22}}}, "",
         [](const Registers&, const Registers& after) {
             EXPECT_EQ(word_at(at(SS_, 0x0FFE)), 0x0F00);  // BP
             EXPECT_EQ(word_at(at(SS_, 0x0FFC)), 0x1111);
             EXPECT_EQ(word_at(at(SS_, 0x0FFA)), 0x2222);
             EXPECT_EQ(word_at(at(SS_, 0x0FF8)), 0x0FFE);  // the new frame
             EXPECT_EQ(after.r[5], 0x0FFEu);
             EXPECT_EQ(after.r[4], 0x0FF4u);
         }},
        {"ENTER with EBP at level 2", {{0x66, 0xC8, 0x00, 0x00, 0x02}},
         [](Registers& s) { s.r[5] = 0xABCD0F00, s.r[4] = 0x1000; }, {{at(SS_, 0x0EFC), {1, 2, 3, 4}}}, "",
         [](const Registers&, const Registers& after) {
             EXPECT_EQ(word_at(at(SS_, 0x0FFC)), 0x0F00);
             EXPECT_EQ(word_at(at(SS_, 0x0FFE)), 0xABCD);
             EXPECT_EQ(word_at(at(SS_, 0x0FF8)), 0x0201);
             EXPECT_EQ(word_at(at(SS_, 0x0FF4)), 0x0FFC);
             EXPECT_EQ(after.r[5], 0xABCD0FFCu);  // only BP: the stack is 16-bit
             EXPECT_EQ(after.r[4], 0x0FF4u);
         }},
        {"BOUND out of range raises interrupt 5 at the BOUND", {{0x62, 0x07}},
         [](Registers& s) { s.r[0] = 0x0011, s.r[3] = 0x40, s.eflags = 0x0202; },
         {{at(DS_, 0x40), {0x00, 0x00, 0x10, 0x00}}, {0x14, {0x34, 0x12, 0x78, 0x56}}}, "",
         [](const Registers& before, const Registers& after) {
             EXPECT_EQ(after.seg[1], 0x5678);
             EXPECT_EQ(after.ip, 0x1234);
             EXPECT_EQ(after.r[4], before.r[4] - 6);
             EXPECT_EQ(word_at(at(SS_, 0x0FFA)), CODE_IP);
             EXPECT_EQ(word_at(at(SS_, 0x0FFC)), CODE_SEGMENT);
             EXPECT_EQ(word_at(at(SS_, 0x0FFE)) & 0x0200, 0x0200);
             EXPECT_EQ(after.eflags & 0x0200, 0u);
         }},
        {"BOUND with doublewords is signed", {{0x66, 0x62, 0x07}},
         [](Registers& s) { s.r[0] = 0xFFFFFFF0, s.r[3] = 0x40; },
         {{at(DS_, 0x40), {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}}, "",
         [](const Registers& before, const Registers& after) {
             EXPECT_EQ(after.ip, before.ip + 3);
             EXPECT_EQ(after.seg[1], CODE_SEGMENT);
         }},
        {"HLT leaves with IP after it", {{0xF4}}, {}, {}, "",
         [](const Registers& before, const Registers& after) {
             EXPECT_TRUE(cpu_halted);
             EXPECT_EQ(after.ip, before.ip + 1);
         }},
        {"CLTS does nothing", {{0x0F, 0x06}}, {}, {}, "",
         [](const Registers& before, const Registers& after) {
             EXPECT_EQ(after.ip, before.ip + 2);
             EXPECT_EQ(after.eflags, before.eflags);
         }},
    };
}

void PrintTo(const OwnCase& c, std::ostream* os) { *os << c.name; }

class OwnCaseTest : public testing::TestWithParam<OwnCase> {};

TEST_P(OwnCaseTest, RunsAsARealCpu)
{
    const OwnCase& c = GetParam();
    reset_ours(11);
    Registers s = case_start();
    if (c.setup)
        c.setup(s);
    set_our_registers(s);
    for (const Stored& m : c.memory)
        std::memcpy(guest_memory + m.linear, m.bytes.data(), m.bytes.size());
    Registers before = s;
    std::string shown;
    for (const Bytes& code : c.program) {
        cpu.IP = CODE_IP;
        for (std::size_t i = 0; i < code.size(); ++i)
            guest_memory[linear_address(cpu.CS, cpu.IP) + i] = code[i];
        before = our_registers();
        testing::internal::CaptureStdout();
        run_ours();
        shown = testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(shown, c.message);
    c.check(before, our_registers());
    machine_kind = MachineKind::subset;
}

INSTANTIATE_TEST_SUITE_P(HandPicked, OwnCaseTest, testing::ValuesIn(own_cases()), case_name<OwnCase>);

}  // namespace
