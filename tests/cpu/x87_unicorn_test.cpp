// The x87 unit against Unicorn's x87 in 16-bit real mode: random sequences of
// instructions, register and [disp16] memory forms, run instruction by instruction in
// both; after each one the eight registers (as 80-bit values), TOP, the tags, the
// compared condition bits and the operand area must agree.
//
// Unicorn's x87 is QEMU's older one, and the sequences keep to what it gets right:
// - it has no stack faults (a push overwrites, an empty register reads its stale
//   value), so the generator never overflows or underflows the stack;
// - FSIN, FCOS, FSINCOS, FPTAN, FPATAN, F2XM1, FYL2X, FYL2XP1, FPREM and FPREM1 are
//   computed in double precision there: those results are compared with a tolerance,
//   and Unicorn's values are then taken over so that the next instructions start equal;
// - it sets no C1 for rounding, clears C0-C3 in FINCSTP/FDECSTP, sets C2 for FSQRT of
//   negatives and FYL2X of non-positives: C1 is compared only for FXAM and the partial
//   remainders, and those operands are kept out;
// - FBSTP has no BCD indefinite and stores a negative value that rounds to zero as +0,
//   FXTRACT is right for normal numbers only, the constants ignore the rounding
//   control, FSCALE by an infinity scales by a large finite power, FST ST(i) leaves an
//   empty ST(i) tagged empty, FPREM1 keeps ST(0) when its exponent is below ST(1)'s
//   (also where |ST(0)| > |ST(1)| / 2): each of those forms runs only where the two
//   agree;
// - FLD m32real and m64real keep a signalling NaN signalling: the pools hold quiet NaNs;
// - exception flags are not tracked the hardware's way, so only C0-C3 and TOP of the
//   status word are compared.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "tests/cpu/x87_machine.h"
#include "tests/support/unicorn_x86.h"

namespace {

// Operand pools, 16 bytes a slot and 8 slots a pool, at the start of the data area.
enum Pool : unsigned { int16, int32, int64, real32, real64, real80, bcd, control_word, no_pool };
constexpr std::uint16_t POOL_BASE = 0x0100;
constexpr unsigned SLOTS = 8, SLOT_SIZE = 16;
constexpr std::uint16_t DATA_END = POOL_BASE + 8 * SLOTS * SLOT_SIZE;
// Every instruction runs from the same place; Unicorn forgets the code it translated there.
constexpr std::uint32_t CODE_AT = 0x4000;

std::uint16_t slot_address(Pool pool, unsigned slot)
{
    return static_cast<std::uint16_t>(POOL_BASE + (pool * SLOTS + slot) * SLOT_SIZE);
}

template <class T>
Bytes bytes_of(T value)
{
    Bytes b(sizeof(T));
    std::memcpy(b.data(), &value, sizeof(T));
    return b;
}

Bytes bcd_bytes(std::int64_t value)
{
    Bytes b(10, 0);
    b[9] = value < 0 ? 0x80 : 0;
    std::uint64_t magnitude = static_cast<std::uint64_t>(value < 0 ? -value : value);
    for (unsigned i = 0; i < 9; ++i, magnitude /= 100)
        b[i] = static_cast<std::uint8_t>((magnitude % 100 / 10) << 4 | magnitude % 10);
    return b;
}

std::vector<Bytes> pool_values(Pool pool)
{
    const double dnan = std::numeric_limits<double>::quiet_NaN();
    switch (pool) {
    case int16: return {bytes_of<std::int16_t>(0), bytes_of<std::int16_t>(1), bytes_of<std::int16_t>(-1),
                        bytes_of<std::int16_t>(32767), bytes_of<std::int16_t>(-32768), bytes_of<std::int16_t>(1234),
                        bytes_of<std::int16_t>(-999), bytes_of<std::int16_t>(7)};
    case int32: return {bytes_of<std::int32_t>(0), bytes_of<std::int32_t>(3), bytes_of<std::int32_t>(-1),
                        bytes_of<std::int32_t>(2147483647), bytes_of<std::int32_t>(-2147483647 - 1),
                        bytes_of<std::int32_t>(123456789), bytes_of<std::int32_t>(-65536), bytes_of<std::int32_t>(10)};
    case int64: return {bytes_of<std::int64_t>(0), bytes_of<std::int64_t>(-1),
                        bytes_of<std::int64_t>(9223372036854775807), bytes_of<std::int64_t>(-1000000000000000),
                        bytes_of<std::int64_t>(9007199254740993), bytes_of<std::int64_t>(-123456789012345),
                        bytes_of<std::int64_t>(12), bytes_of<std::int64_t>(4294967296)};
    case real32: return {bytes_of(1.0f), bytes_of(-2.5f), bytes_of(0.1f), bytes_of(3.0e38f), bytes_of(1e-40f),
                         bytes_of(std::numeric_limits<float>::infinity()), bytes_of(-0.0f), bytes_of(123456.79f)};
    case real64: return {bytes_of(1.0), bytes_of(-1e-300), bytes_of(0.3), bytes_of(1e308), bytes_of(5e-324),
                         bytes_of(-std::numeric_limits<double>::infinity()), bytes_of(dnan), bytes_of(2.718281828)};
    case real80: return {real80_bytes(3.14159265358979323846L), real80_bytes(-1e4000L),
                         {0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0, 0, 0},  // a denormal
                         real80_bytes(1e-4000L), real80_bytes(std::ldexp(1.0L, 63)), real80_bytes(0.1L),
                         real80_bytes(-7.5L), real80_bytes(std::numeric_limits<long double>::max())};
    case bcd: return {bcd_bytes(0), bcd_bytes(1), bcd_bytes(-12345), bcd_bytes(999999999999999999),
                      bcd_bytes(-5000), bcd_bytes(42), bcd_bytes(123456789012), bcd_bytes(-1)};
    case control_word: return {bytes_of<std::uint16_t>(0x037F), bytes_of<std::uint16_t>(0x077F),
                               bytes_of<std::uint16_t>(0x0B7F), bytes_of<std::uint16_t>(0x0F7F),
                               bytes_of<std::uint16_t>(0x037F), bytes_of<std::uint16_t>(0x0F7F),
                               bytes_of<std::uint16_t>(0x0B7F), bytes_of<std::uint16_t>(0x077F)};
    case no_pool: break;
    }
    return {};
}

class UnicornX87 {
public:
    UnicornX87()
    {
        ok_ = uc_ != nullptr && uc_mem_map(uc_, 0, 0x10000, UC_PROT_ALL) == UC_ERR_OK;
        int zero = 0;
        for (int reg : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_SS, UC_X86_REG_ES, UC_X86_REG_AX})
            uc_reg_write(uc_, reg, &zero);
    }
    bool ok() const { return ok_; }
    void write(std::uint32_t address, const Bytes& bytes) { uc_mem_write(uc_, address, bytes.data(), bytes.size()); }
    Bytes read(std::uint32_t address, std::size_t count)
    {
        Bytes b(count);
        uc_mem_read(uc_, address, b.data(), count);
        return b;
    }

    // Runs the one instruction placed at `ip`; false when Unicorn did not end after it.
    bool step(const Bytes& code, std::uint32_t ip)
    {
        write(ip, code);
        uc_ctl_remove_cache(uc_, ip, ip + code.size());
        if (uc_emu_start(uc_, ip, 0xFFFF, 0, 1) != UC_ERR_OK)
            return false;
        return register16(UC_X86_REG_IP) == ip + code.size();
    }

    Extended physical(unsigned p) { return unicorn_x87_register(uc_, p); }
    std::uint16_t status() { return register16(UC_X86_REG_FPSW); }
    std::uint16_t tags() { return register16(UC_X86_REG_FPTAG); }
    std::uint16_t ax() { return register16(UC_X86_REG_AX); }

private:
    std::uint16_t register16(int reg)
    {
        std::uint64_t value = 0;
        uc_reg_read(uc_, reg, &value);
        return static_cast<std::uint16_t>(value);
    }

    UnicornEngine engine_;
    uc_engine* const uc_ = engine_.get();
    bool ok_ = false;
};

using Allowed = bool (*)(const FpuState&);

enum class Form { none, sti, memory };

// One form the generator may emit, and what it needs of the stack.
struct RandomForm {
    std::string name;
    std::uint8_t opcode;
    std::uint8_t modrm;  // the ModRM; the reg field for memory forms; the base for ST(i) forms
    Form form = Form::none;
    Pool pool = no_pool;
    unsigned reads = 0;       // ST(0)..ST(reads - 1) must hold values
    bool reads_sti = false;   // and so must ST(i)
    bool pushes = false;      // ST(7) must be empty
    bool approximate = false;
    std::uint16_t conditions = fsw::C0 | fsw::C2 | fsw::C3;
    Allowed allowed = nullptr;
};

long double st0(const FpuState& s) { return st(s, 0); }
long double st1(const FpuState& s) { return st(s, 1); }

bool nearest_rounding(const FpuState& s) { return (s.control & fcw::ROUNDING) == fcw::ROUND_NEAREST; }
// Within double's range, so that a double-precision reference means something.
bool moderate(long double x) { return x == 0 || (std::fabs(x) > 1e-300L && std::fabs(x) < 1e300L); }

// A complete reduction in one step, with operands that double precision holds.
bool remainder_in_range(const FpuState& s)
{
    // ilogb(0) is INT_MIN: the difference is taken in 64 bits.
    return moderate(st0(s)) && moderate(st1(s)) && st1(s) != 0 &&
           std::int64_t{std::ilogb(st0(s))} - std::ilogb(st1(s)) < 40;
}

std::vector<RandomForm> random_forms()
{
    std::vector<RandomForm> forms;
    const char* arithmetic[] = {"FADD", "FMUL", "FCOM", "FCOMP", "FSUB", "FSUBR", "FDIV", "FDIVR"};
    const std::pair<std::uint8_t, Pool> memory_arithmetic[] = {{0xD8, real32}, {0xDC, real64}, {0xDA, int32}, {0xDE, int16}};
    for (const auto& [opcode, pool] : memory_arithmetic)
        for (std::uint8_t reg = 0; reg < 8; ++reg)
            forms.push_back({std::string(arithmetic[reg]).append(" m"), opcode, reg, Form::memory, pool, 1});
    for (std::uint8_t reg = 0; reg < 8; ++reg)
        forms.push_back({std::string(arithmetic[reg]).append(" st0,sti"), 0xD8, static_cast<std::uint8_t>(0xC0 + 8 * reg),
                         Form::sti, no_pool, 1, true});
    for (std::uint8_t base : {0xC0, 0xC8, 0xE0, 0xE8, 0xF0, 0xF8}) {
        forms.push_back({"DC sti,st0", 0xDC, base, Form::sti, no_pool, 1, true});
        forms.push_back({"DE popping", 0xDE, base, Form::sti, no_pool, 1, true});
    }
    forms.push_back({"FCOMPP", 0xDE, 0xD9, Form::none, no_pool, 2});
    forms.push_back({"FUCOM", 0xDD, 0xE0, Form::sti, no_pool, 1, true});
    forms.push_back({"FUCOMP", 0xDD, 0xE8, Form::sti, no_pool, 1, true});
    forms.push_back({"FUCOMPP", 0xDA, 0xE9, Form::none, no_pool, 2});

    const std::tuple<const char*, std::uint8_t, std::uint8_t, Pool> loads[] = {
        {"FLD m32", 0xD9, 0, real32}, {"FLD m64", 0xDD, 0, real64}, {"FLD m80", 0xDB, 5, real80},
        {"FILD m16", 0xDF, 0, int16}, {"FILD m32", 0xDB, 0, int32}, {"FILD m64", 0xDF, 5, int64},
        {"FBLD", 0xDF, 4, bcd}};
    for (const auto& [name, opcode, reg, pool] : loads)
        forms.push_back({name, opcode, reg, Form::memory, pool, 0, false, true});
    forms.push_back({"FLD sti", 0xD9, 0xC0, Form::sti, no_pool, 0, true, true});
    for (std::uint8_t modrm = 0xE8; modrm <= 0xEE; ++modrm)
        forms.push_back({"FLD constant", 0xD9, modrm, Form::none, no_pool, 0, false, true, false,
                         fsw::C0 | fsw::C2 | fsw::C3, nearest_rounding});

    const std::tuple<const char*, std::uint8_t, std::uint8_t, Pool, Allowed> stores[] = {
        {"FST m32", 0xD9, 2, real32, nullptr}, {"FSTP m32", 0xD9, 3, real32, nullptr},
        {"FST m64", 0xDD, 2, real64, nullptr}, {"FSTP m64", 0xDD, 3, real64, nullptr},
        {"FSTP m80", 0xDB, 7, real80, nullptr},
        {"FIST m16", 0xDF, 2, int16, nullptr}, {"FISTP m16", 0xDF, 3, int16, nullptr},
        {"FIST m32", 0xDB, 2, int32, nullptr}, {"FISTP m32", 0xDB, 3, int32, nullptr},
        {"FISTP m64", 0xDF, 7, int64, nullptr},
        {"FBSTP", 0xDF, 6, bcd, [](const FpuState& s) {
             return std::fabs(st0(s)) < 1e18L && (!std::signbit(st0(s)) || st0(s) <= -1);
         }}};
    for (const auto& [name, opcode, reg, pool, allowed] : stores)
        forms.push_back({name, opcode, reg, Form::memory, pool, 1, false, false, false,
                         fsw::C0 | fsw::C2 | fsw::C3, allowed});
    forms.push_back({"FST sti", 0xDD, 0xD0, Form::sti, no_pool, 1, true});
    forms.push_back({"FSTP sti", 0xDD, 0xD8, Form::sti, no_pool, 1, true});
    forms.push_back({"FXCH", 0xD9, 0xC8, Form::sti, no_pool, 1, true});
    forms.push_back({"FFREE", 0xDD, 0xC0, Form::sti});

    forms.push_back({"FCHS", 0xD9, 0xE0, Form::none, no_pool, 1});
    forms.push_back({"FABS", 0xD9, 0xE1, Form::none, no_pool, 1});
    forms.push_back({"FTST", 0xD9, 0xE4, Form::none, no_pool, 1});
    forms.push_back({"FXAM", 0xD9, 0xE5, Form::none, no_pool, 1, false, false, false, fsw::CONDITIONS});
    forms.push_back({"FNOP", 0xD9, 0xD0});
    forms.push_back({"FDECSTP", 0xD9, 0xF6, Form::none, no_pool, 0, false, false, false, 0});
    forms.push_back({"FINCSTP", 0xD9, 0xF7, Form::none, no_pool, 0, false, false, false, 0});
    forms.push_back({"FSQRT", 0xD9, 0xFA, Form::none, no_pool, 1, false, false, false, fsw::C0 | fsw::C2 | fsw::C3,
                     [](const FpuState& s) { return !std::signbit(st0(s)); }});
    forms.push_back({"FRNDINT", 0xD9, 0xFC, Form::none, no_pool, 1});
    forms.push_back({"FSCALE", 0xD9, 0xFD, Form::none, no_pool, 2, false, false, false, fsw::C0 | fsw::C2 | fsw::C3,
                     [](const FpuState& s) { return !std::isinf(st1(s)); }});
    forms.push_back({"FXTRACT", 0xD9, 0xF4, Form::none, no_pool, 1, false, true, false, fsw::C0 | fsw::C2 | fsw::C3,
                     [](const FpuState& s) { return tag_for(st0(s)) == Tag::valid; }});
    forms.push_back({"F2XM1", 0xD9, 0xF0, Form::none, no_pool, 1, false, false, true, fsw::C0 | fsw::C2 | fsw::C3,
                     [](const FpuState& s) { return std::fabs(st0(s)) <= 1; }});
    forms.push_back({"FYL2X", 0xD9, 0xF1, Form::none, no_pool, 2, false, false, true, fsw::C0 | fsw::C2 | fsw::C3,
                     [](const FpuState& s) { return st0(s) > 0 && moderate(st0(s)) && moderate(st1(s)); }});
    forms.push_back({"FYL2XP1", 0xD9, 0xF9, Form::none, no_pool, 2, false, false, true, fsw::C0 | fsw::C2 | fsw::C3,
                     [](const FpuState& s) { return std::fabs(st0(s)) < 0.29L && moderate(st1(s)); }});
    forms.push_back({"FPATAN", 0xD9, 0xF3, Form::none, no_pool, 2, false, false, true, fsw::C0 | fsw::C2 | fsw::C3,
                     [](const FpuState& s) { return moderate(st0(s)) && moderate(st1(s)); }});
    const Allowed trigonometric = [](const FpuState& s) { return moderate(st0(s)) && std::fabs(st0(s)) < 1e6L; };
    forms.push_back({"FSIN", 0xD9, 0xFE, Form::none, no_pool, 1, false, false, true, fsw::C0 | fsw::C2 | fsw::C3, trigonometric});
    forms.push_back({"FCOS", 0xD9, 0xFF, Form::none, no_pool, 1, false, false, true, fsw::C0 | fsw::C2 | fsw::C3, trigonometric});
    forms.push_back({"FSINCOS", 0xD9, 0xFB, Form::none, no_pool, 1, false, true, true, fsw::C0 | fsw::C2 | fsw::C3, trigonometric});
    forms.push_back({"FPTAN", 0xD9, 0xF2, Form::none, no_pool, 1, false, true, true, fsw::C0 | fsw::C2 | fsw::C3,
                     [](const FpuState& s) { return moderate(st0(s)) && std::fabs(st0(s)) < 1.4L; }});
    forms.push_back({"FPREM", 0xD9, 0xF8, Form::none, no_pool, 2, false, false, true, fsw::CONDITIONS, remainder_in_range});
    forms.push_back({"FPREM1", 0xD9, 0xF5, Form::none, no_pool, 2, false, false, true, fsw::CONDITIONS,
                     [](const FpuState& s) { return remainder_in_range(s) && std::ilogb(st0(s)) >= std::ilogb(st1(s)); }});

    forms.push_back({"FLDCW", 0xD9, 5, Form::memory, control_word});
    forms.push_back({"FNSTCW", 0xD9, 7, Form::memory, control_word});
    forms.push_back({"FNSTSW AX", 0xDF, 0xE0});
    forms.push_back({"FNCLEX", 0xDB, 0xE2});
    forms.push_back({"FNINIT", 0xDB, 0xE3});
    return forms;
}

bool can_run(const RandomForm& f, const FpuState& s, unsigned i)
{
    for (unsigned r = 0; r < f.reads; ++r)
        if (st_empty(s, r))
            return false;
    if (f.reads_sti && st_empty(s, i))
        return false;
    if (f.pushes && !st_empty(s, 7))
        return false;
    return f.allowed == nullptr || f.allowed(s);
}

Bytes encode(const RandomForm& f, unsigned i, unsigned slot)
{
    switch (f.form) {
    case Form::memory: return x87asm::mem(f.opcode, f.modrm, slot_address(f.pool, slot));
    case Form::sti: return {f.opcode, static_cast<std::uint8_t>(f.modrm + i)};
    case Form::none: break;
    }
    return {f.opcode, f.modrm};
}

// Unicorn computes these in double precision: within a few units in the 12th digit of
// the larger of the operands and results.
bool close_enough(const Extended& mine, const Extended& theirs, long double scale)
{
    const long double a = from_extended(mine), b = from_extended(theirs);
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    if (std::isinf(a) || std::isinf(b))
        return a == b;
    return std::fabs(a - b) <= 1e-12L * std::max({1.0L, scale, std::fabs(a), std::fabs(b)});
}

TEST(X87AgainstUnicorn, RandomSequencesAgree)
{
    UnicornX87 unicorn;
    ASSERT_TRUE(unicorn.ok()) << "Unicorn does not start an x86 machine";
    X87Machine m;
    for (unsigned pool = 0; pool < no_pool; ++pool) {
        const auto values = pool_values(static_cast<Pool>(pool));
        for (unsigned slot = 0; slot < SLOTS; ++slot) {
            m.memory.put(slot_address(static_cast<Pool>(pool), slot), values[slot]);
            unicorn.write(slot_address(static_cast<Pool>(pool), slot), values[slot]);
        }
    }
    ASSERT_TRUE(unicorn.step(x87asm::FNINIT, CODE_AT));

    const std::vector<RandomForm> forms = random_forms();
    std::mt19937 random(20261224);
    std::vector<std::string> recent;
    const unsigned steps = 4000;
    unsigned ran = 0, approximate = 0;
    for (unsigned picks = 0; ran < steps && picks < 10 * steps; ++picks) {
        const unsigned n = ran;
        const RandomForm& f = forms[random() % forms.size()];
        const unsigned i = random() % 8, slot = random() % SLOTS;
        if (!can_run(f, m.fpu, i))
            continue;
        const Bytes code = encode(f, i, slot);
        const Extended before[2] = {to_extended(st(m.fpu, 0)), to_extended(st(m.fpu, 1))};
        long double scale = 0;
        for (unsigned r = 0; r < 2; ++r)
            if (!st_empty(m.fpu, r) && std::isfinite(st(m.fpu, r)))
                scale = std::max(scale, std::fabs(st(m.fpu, r)));

        std::string line = f.name;
        if (f.form == Form::sti)
            line.append(" ").append(std::to_string(i));
        if (f.form == Form::memory)
            line.append(" slot ").append(std::to_string(slot));
        recent.push_back(line);
        if (recent.size() > 12)
            recent.erase(recent.begin());
        std::string trail;
        for (const std::string& r : recent)
            trail.append("\n  ").append(r);

        ASSERT_EQ(m.step(code, 0), code.size()) << f.name;
        ASSERT_TRUE(unicorn.step(code, CODE_AT)) << "Unicorn did not run " << f.name;
        ++ran;

        for (unsigned p = 0; p < 8; ++p) {
            const Extended mine = to_extended(m.fpu.registers[p]), theirs = unicorn.physical(p);
            if (f.approximate) {
                ASSERT_TRUE(mine == theirs || close_enough(mine, theirs, scale))
                    << "R" << p << " " << describe(mine) << " against " << describe(theirs) << " at step " << n << trail
                    << "\nST(0), ST(1) before: " << describe(before[0]) << ", " << describe(before[1]);
                m.fpu.registers[p] = from_extended(theirs);
                if (physical_tag(m.fpu, p) != Tag::empty)
                    set_physical_tag(m.fpu, p, tag_for(m.fpu.registers[p]));
            } else {
                ASSERT_EQ(mine, theirs) << "R" << p << " " << describe(mine) << " against " << describe(theirs)
                                        << " at step " << n << trail;
            }
        }
        const std::uint16_t status = unicorn.status();
        ASSERT_EQ(fpu_top(m.fpu), (status & fsw::TOP_MASK) >> fsw::TOP_SHIFT) << "TOP at step " << n << trail;
        ASSERT_EQ(m.fpu.tags, unicorn.tags()) << std::hex << "tags at step " << std::dec << n << trail;
        ASSERT_EQ(m.fpu.status & f.conditions, status & f.conditions)
            << std::hex << "conditions " << m.fpu.status << " against " << status << std::dec << " at step " << n << trail;
        if (f.opcode == 0xDF && f.modrm == 0xE0) {
            const std::uint16_t shown = fsw::TOP_MASK | fsw::C0 | fsw::C2 | fsw::C3;
            ASSERT_EQ(m.ax & shown, unicorn.ax() & shown) << "FNSTSW AX at step " << n << trail;
        }
        const Bytes mine = m.memory.get(POOL_BASE, DATA_END - POOL_BASE);
        const Bytes theirs = unicorn.read(POOL_BASE, DATA_END - POOL_BASE);
        for (std::size_t a = 0; a < mine.size(); ++a)
            ASSERT_EQ(int{mine[a]}, int{theirs[a]}) << std::hex << "operand byte 0x" << POOL_BASE + a << std::dec
                                                    << " at step " << n << trail;
        // Bits that are not compared start the next instruction equal.
        set_conditions(m.fpu, fsw::CONDITIONS, status);
        approximate += f.approximate;
    }
    EXPECT_EQ(ran, steps) << "the generator skipped most of its picks";
    EXPECT_GT(approximate, 0u);
}

}  // namespace
