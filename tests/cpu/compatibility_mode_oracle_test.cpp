// The real-mode forms that 64-bit mode lacks or that reach beyond the registers, against
// the host CPU in its compatibility mode (tests/cpu/host_cpu.h), each run by the -x
// machine single-stepped and in a decoded block: the decimal adjustments and SALC on
// every AL with every CF and AF, AAM and AAD with every base (AAM 0 a divide error), DIV
// and IDIV where they raise the divide error, BOUND inside and outside its range, INTO
// after every kind of result, and PUSHA, POPA, ENTER at every level, LES and LDS in both
// sizes. A fault on the host must be the interrupt the -x machine entered, with the same
// return address and the flags it pushed as the host had them. Only the flags Intel
// leaves undefined are masked.
#include "tests/cpu/host_oracle.h"

namespace {

using namespace host_oracle;

// Interrupts 0, 4 and 5 lead to a HLT, where a decoded block of the -x machine stops.
constexpr std::uint16_t HANDLER_IP = 0x0300;

class CompatibilityModeOracle : public HostCpuOracle {
protected:
    void SetUp() override
    {
        HostCpuOracle::SetUp();
        if (IsSkipped())
            return;
        if (!host_cpu::HostCpu::compatibility_mode_works())
            GTEST_SKIP() << "this kernel runs no 32-bit code in a 64-bit process (no IA-32 emulation): "
                            "nothing compared";
        for (std::uint32_t vector : {0u, 4u, 5u})
            for (unsigned k = 0; k < 4; ++k)
                guest_memory[4 * vector + k] = static_cast<std::uint8_t>((std::uint32_t{CODE_SEGMENT} << 16 | HANDLER_IP) >> (8 * k));
        guest_memory[linear_address(CODE_SEGMENT, HANDLER_IP)] = 0xF4;
    }

    std::uint16_t guest_word(std::uint32_t linear) const
    {
        return static_cast<std::uint16_t>(guest_memory[linear] | guest_memory[linear + 1] << 8);
    }

    // Runs the real-mode instructions here, single-stepped and as a decoded block, and
    // their compatibility-mode encoding (`native`) on the host from `before`, ESP there at
    // the region's stack (and EBP at host_bp, when given), and says what differs; the
    // host's state is left in `theirs`.
    std::string differences(const Bytes& code, const Bytes& native, const Registers& before, host_cpu::State& theirs,
                            std::optional<std::uint32_t> host_bp = std::nullopt)
    {
        theirs = host_state(before);
        theirs.r[4] = host.stack_address();
        if (host_bp)
            theirs.r[5] = *host_bp;
        host_bp_ = host_bp;
        const std::optional<host_cpu::Fault> fault = host.run_compatible(native, theirs);
        host_faulted = fault.has_value();
        std::string why;
        for (bool block : {false, true}) {
            Registers ours{};
            if (block)
                run_in_engine(code, before, ours);  // an interrupt taken stops at the handler's HLT
            else if (!step_through(code, before, ours))
                return "the -x machine stopped; ";
            const std::string d = fault ? fault_differences(code, before, ours, theirs, *fault)
                                        : end_differences(code, before, ours, theirs);
            if (!d.empty())
                why += (block ? "in a block: " : "") + d;
        }
        return why;
    }

    // The instructions single-stepped until they are left.
    static bool step_through(const Bytes& code, const Registers& before, Registers& ours)
    {
        bool ran = run_here(code, before, ours);
        while (ran && ours.seg[1] == CODE_SEGMENT && ours.ip > CODE_IP && ours.ip < CODE_IP + code.size())
            ran = run_here({code.begin() + (ours.ip - CODE_IP), code.end()}, ours, ours);
        return ran;
    }

    std::string end_differences(const Bytes& code, const Registers& before, const Registers& ours,
                                const host_cpu::State& theirs) const
    {
        if (ours.ip != CODE_IP + code.size() || ours.seg[1] != CODE_SEGMENT)
            return "the -x machine went to " + hex(ours.seg[1], 4) + ":" + hex(ours.ip, 4) + "; ";
        std::string why = compare(ours, theirs, (flag::STATUS | DF) & ~undefined_flags(decoded(code), before),
                                  host_bp_ ? 5 : 8);
        // The real-mode stack is 16-bit: SP (and BP into it) moves as ESP does, the upper
        // half stays.
        auto moves_alike = [&](unsigned n, std::uint32_t host_before) {
            const std::uint32_t host_move = theirs.r[n] - host_before;
            if (((ours.r[n] - before.r[n]) & 0xFFFF) != (host_move & 0xFFFF) || (ours.r[n] >> 16) != (before.r[n] >> 16))
                why += std::string(REGISTER_NAMES[n]) + " " + hex(ours.r[n], 8) + " against a move of " +
                       hex(host_move, 8) + "; ";
        };
        moves_alike(4, host.stack_address());
        if (host_bp_)
            moves_alike(5, *host_bp_);
        return why;
    }

    // The interrupt the host raised at the last instruction, taken by the -x machine: a
    // trap (INTO) returns after it, a fault to it, and the FLAGS pushed are the host's at
    // the fault, but those an instruction before it left undefined.
    std::string fault_differences(const Bytes& code, const Registers& before, const Registers& ours,
                                  const host_cpu::State& theirs, host_cpu::Fault fault) const
    {
        const auto vector = static_cast<std::uint32_t>(fault.vector);
        const std::size_t length = last_length(code);
        const auto at = static_cast<std::uint16_t>(CODE_IP + code.size() - length);
        const std::uint16_t return_ip = vector == 4 ? static_cast<std::uint16_t>(CODE_IP + code.size()) : at;
        std::string why = compare(ours, theirs, 0, host_bp_ ? 5 : 8);
        if (ours.ip != guest_word(4 * vector) || ours.seg[1] != guest_word(4 * vector + 2))
            why += "the host raised interrupt " + std::to_string(vector) + ", the -x machine went to " +
                   hex(ours.seg[1], 4) + ":" + hex(ours.ip, 4) + "; ";
        const std::uint32_t frame = linear_address(ours.seg[2], ours.r[4] & 0xFFFF);
        if (guest_word(frame) != return_ip || guest_word(frame + 2) != CODE_SEGMENT)
            why += "return address " + hex(guest_word(frame + 2), 4) + ":" + hex(guest_word(frame), 4) + "; ";
        const std::uint32_t compared =
            (flag::STATUS | DF) & ~(length < code.size() ? undefined_flags(decoded(code), before) : 0);
        if ((guest_word(frame + 4) & compared) != (theirs.eflags & compared))
            why += "FLAGS pushed " + hex(guest_word(frame + 4) & compared, 4) + " against " +
                   hex(theirs.eflags & compared, 4) + "; ";
        return why;
    }

    // The length of the last instruction in code, the one that may fault.
    static std::size_t last_length(const Bytes& code)
    {
        std::size_t at = 0, length = 0;
        for (; at < code.size(); at += length)
            length = decoded({code.begin() + static_cast<std::ptrdiff_t>(at), code.end()}).length;
        return length;
    }

    // The k-th word of `size` bytes pushed below SP 1000 here and below the region's stack
    // on the host.
    struct Pushed {
        std::uint32_t here, there;
    };
    Pushed pushed(const Registers& before, unsigned k, unsigned size)
    {
        const std::uint32_t here = linear_address(before.seg[2], 0x1000) - (k + 1) * size;
        const std::uint8_t* there = host.stack_bytes() - static_cast<std::ptrdiff_t>((k + 1) * size);
        Pushed p{0, 0};
        for (unsigned b = 0; b < size; ++b) {
            p.here |= std::uint32_t{guest_memory[here + b]} << (8 * b);
            p.there |= std::uint32_t{there[b]} << (8 * b);
        }
        return p;
    }

    // The instance with 66 toggled; it has an encoding in compatibility mode.
    static Bytes native_of(const Bytes& code) { return *host_cpu::for_compatibility_mode(code); }

    // `op reg,[0200]` with the operand-size prefix or not: the real-mode bytes, and the
    // host's with the operand at the region's data, an absolute address.
    struct OnMemory {
        Bytes here, native;
    };
    OnMemory on_memory(bool wide, std::uint8_t opcode, unsigned reg) const
    {
        OnMemory m;
        if (wide)
            m.here.push_back(0x66);
        m.here.push_back(opcode);
        m.native = native_of(m.here);
        m.here.insert(m.here.end(), {static_cast<std::uint8_t>(reg << 3 | 6), 0x00, 0x02});
        m.native.insert(m.native.end(), {static_cast<std::uint8_t>(reg << 3 | 4), 0x25});
        for (unsigned k = 0; k < 4; ++k)
            m.native.push_back(static_cast<std::uint8_t>(host.data_address() >> (8 * k)));
        return m;
    }

    // The same bytes at DS:0200 here and at the region's data.
    void put_operand(const Registers& before, const Bytes& bytes)
    {
        const std::uint32_t at = linear_address(before.seg[3], 0x0200);
        for (std::size_t k = 0; k < bytes.size(); ++k)
            guest_memory[at + k] = host.data()[k] = bytes[k];
    }

    // A register other than SP.
    static unsigned random_register(std::mt19937& random)
    {
        unsigned n = 0;
        do
            n = random() % 8;
        while (n == 4);
        return n;
    }

    // Collects the first twenty differences.
    void note(const std::string& why, const Bytes& code, const Registers& before, const char* name = "")
    {
        if (!why.empty() && ++failed <= 20)
            failures += std::string(name) + " " + hex_bytes(code) + "from " + describe(before) + ": " + why + "\n";
    }

    unsigned failed = 0;
    std::string failures;
    bool host_faulted = false;  // on the last differences()

private:
    std::optional<std::uint32_t> host_bp_;
};

struct AccumulatorForm {
    const char* name;
    std::uint8_t opcode;
    bool base;  // an immediate byte follows: AAM's and AAD's base
};

constexpr AccumulatorForm ACCUMULATOR_FORMS[] = {
    {"DAA", 0x27, false}, {"DAS", 0x2F, false}, {"AAA", 0x37, false}, {"AAS", 0x3F, false},
    {"AAM", 0xD4, true},  {"AAD", 0xD5, true},  {"SALC", 0xD6, false},
};

// Every AL with every CF and AF, AH at 00, FF and at random; AAM and AAD with every base
// on random AX values, AAM 0 raising the divide error. With and without 66, which changes
// nothing here.
TEST_F(CompatibilityModeOracle, DecimalAdjustmentsAndSalcAgreeOnEveryOperand)
{
    std::mt19937 random(27);
    unsigned compared = 0, divide_errors = 0;
    for (const AccumulatorForm& form : ACCUMULATOR_FORMS)
        for (unsigned value = 0; value < 256; ++value)
            for (unsigned variant = 0; variant < (form.base ? 16u : 12u); ++variant) {
                Bytes code;
                if (random() % 2 == 0)
                    code.push_back(0x66);
                code.push_back(form.opcode);
                Registers before = random_registers(random);
                if (form.base) {
                    code.push_back(static_cast<std::uint8_t>(value));
                    divide_errors += value == 0 && form.opcode == 0xD4;
                } else {
                    const std::uint32_t ah = variant % 3 == 0 ? 0x00 : variant % 3 == 1 ? 0xFF : random() & 0xFF;
                    before.r[0] = (before.r[0] & 0xFFFF0000) | ah << 8 | value;
                    before.eflags = (before.eflags & ~(flag::CF | flag::AF)) | ((variant & 1) != 0 ? flag::CF : 0) |
                                    ((variant & 2) != 0 ? flag::AF : 0);
                }
                host_cpu::State theirs{};
                note(differences(code, native_of(code), before, theirs), code, before, form.name);
                ++compared;
            }
    EXPECT_EQ(failed, 0u) << failures;
    EXPECT_EQ(compared, 256u * (5 * 12 + 2 * 16));
    EXPECT_EQ(divide_errors, 16u);
}

// DIV and IDIV of bytes, words and doublewords in a register, the divisor often 0 or
// small: a zero divisor or a quotient too wide raises interrupt 0, which returns to the
// division; any other quotient and remainder must agree.
TEST_F(CompatibilityModeOracle, DivisionsRaiseTheDivideErrorWhereTheHostDoes)
{
    std::mt19937 random(0xF7);
    unsigned raised = 0;
    for (unsigned trial = 0; trial < 4000; ++trial) {
        const bool wide = random() % 2 == 0, byte = random() % 3 == 0;
        const unsigned kind = 6 + random() % 2;  // DIV, IDIV
        const unsigned divisor_register = byte ? random() % 8 : random_register(random);
        Bytes code;
        if (wide && !byte)
            code.push_back(0x66);
        code.insert(code.end(), {static_cast<std::uint8_t>(byte ? 0xF6 : 0xF7),
                                 static_cast<std::uint8_t>(0xC0 | kind << 3 | divisor_register)});
        Registers before = random_registers(random);
        if (random() % 3 == 0)
            before.r[divisor_register & (byte ? 3 : 7)] &= byte && divisor_register >= 4 ? 0xFFFF00FF : 0xFFFF0000;
        else if (random() % 2 == 0)
            before.r[divisor_register & (byte ? 3 : 7)] = random() % 5;
        host_cpu::State theirs{};
        note(differences(code, native_of(code), before, theirs), code, before);
        raised += host_faulted;
    }
    EXPECT_EQ(failed, 0u) << failures;
    EXPECT_GT(raised, 500u) << "divide errors";
    EXPECT_LT(raised, 3500u) << "divisions that complete";
}

// BOUND of a register against the pair at [0200] (the host's: an absolute address),
// the index at either bound, one past it or anywhere, in both sizes: out of range it
// raises interrupt 5, which returns to the BOUND.
TEST_F(CompatibilityModeOracle, BoundAgreesInsideAndOutsideItsRange)
{
    std::mt19937 random(62);
    unsigned raised = 0;
    for (unsigned trial = 0; trial < 3000; ++trial) {
        const bool wide = trial % 2 == 1;
        const unsigned size = wide ? 4 : 2;
        const unsigned index_register = random_register(random);
        const OnMemory bound = on_memory(wide, 0x62, index_register);
        const std::uint32_t mask = wide ? 0xFFFFFFFFu : 0xFFFF;
        const std::uint32_t lower = random_operand(random) & mask, upper = random_operand(random) & mask;
        Registers before = random_registers(random);
        const std::uint32_t near[] = {lower, upper, lower - 1, upper + 1, random_operand(random)};
        const std::uint32_t index = near[random() % std::size(near)] & mask;
        before.r[index_register] = (before.r[index_register] & ~mask) | index;
        Bytes pair;
        for (std::uint32_t v : {lower, upper})
            for (unsigned k = 0; k < size; ++k)
                pair.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
        put_operand(before, pair);
        host_cpu::State theirs{};
        note(differences(bound.here, bound.native, before, theirs), bound.here, before);
        raised += host_faulted;
    }
    EXPECT_EQ(failed, 0u) << failures;
    EXPECT_GT(raised, 600u) << "BOUND out of range";
    EXPECT_LT(raised, 2400u) << "BOUND in range";
}

// INTO on random flags: with OF set it raises interrupt 4, which returns after it.
TEST_F(CompatibilityModeOracle, IntoRaisesInterruptFourOnOverflowOnly)
{
    std::mt19937 random(4);
    for (unsigned trial = 0; trial < 200; ++trial) {
        const Registers before = random_registers(random);
        host_cpu::State theirs{};
        const Bytes code{0xCE};
        note(differences(code, code, before, theirs), code, before);
    }
    EXPECT_EQ(failed, 0u) << failures;
}

// INTO after a random form in one decoded block: it reads OF as the engine keeps it
// after that form, whatever kind of result set it. A form that leaves OF undefined, or
// a result, is left out.
TEST_F(CompatibilityModeOracle, IntoReadsTheOverflowEveryFormLeaves)
{
    std::mt19937 random(0xCE);
    const std::vector<OracleForm> forms = oracle_forms();
    unsigned compared = 0, raised = 0;
    for (unsigned trial = 0; trial < 3000; ++trial) {
        Bytes code = register_instance(forms[random() % forms.size()], random() % 2 == 0, random);
        const x86::X86Instruction producer = decoded(code);
        const Registers before = random_registers(random);
        if (!producer.valid || reaches_beyond_registers(producer) || result_undefined(producer, before) ||
            (undefined_flags(producer, before) & flag::OF) != 0 || undefined_register(producer, before) != 8)
            continue;
        Bytes native = native_of(code);
        code.push_back(0xCE);
        native.push_back(0xCE);
        host_cpu::State theirs{};
        note(differences(code, native, before, theirs), code, before);
        raised += host_faulted;
        ++compared;
    }
    EXPECT_EQ(failed, 0u) << failures;
    EXPECT_GT(compared, 1500u);
    EXPECT_GT(raised, 100u) << "overflows";
}

// PUSHA and PUSHAD push the stack pointer they started with: the -x machine its own, the
// host its own; every other word (as the decoded block left them) and the stack
// pointer's move must agree. POPA and POPAD pop the same random words on both, skipping
// the stored stack pointer.
TEST_F(CompatibilityModeOracle, PushAllAndPopAllAgreeInBothSizes)
{
    std::mt19937 random(60);
    for (unsigned trial = 0; trial < 400; ++trial) {
        const bool wide = trial % 2 == 1, pop = trial % 4 >= 2;
        const unsigned size = wide ? 4 : 2, bytes = 8 * size;
        Registers before = random_registers(random);
        before.r[4] |= (random() & 0xFFFF) << 16;  // the upper half a 32-bit PUSHAD pushes too
        const std::uint32_t top = linear_address(before.seg[2], 0x1000);
        std::uint8_t* const host_top = host.stack_bytes();
        std::uint8_t* const host_pushed = host_top - bytes;
        for (unsigned k = 0; k < bytes; ++k) {
            if (pop)
                guest_memory[top + k] = host_top[k] = static_cast<std::uint8_t>(random());
            else
                guest_memory[top - bytes + k] = host_pushed[k] = static_cast<std::uint8_t>(random());
        }
        Bytes code;
        if (wide)
            code.push_back(0x66);
        code.push_back(pop ? 0x61 : 0x60);
        host_cpu::State theirs{};
        std::string why = differences(code, native_of(code), before, theirs);
        const std::uint32_t mask = wide ? 0xFFFFFFFFu : 0xFFFF;
        for (unsigned n = 0; n < 8 && !pop; ++n) {  // pushed AX CX DX BX SP BP SI DI
            const Pushed p = pushed(before, n, size);
            const bool differ = n == 4 ? p.here != (before.r[4] & mask) || p.there != (host.stack_address() & mask)
                                       : p.here != p.there;
            if (differ)
                why += std::string(REGISTER_NAMES[n]) + " pushed " + hex(p.here, 2 * size) + " against " +
                       hex(p.there, 2 * size) + "; ";
        }
        note(why, code, before);
    }
    EXPECT_EQ(failed, 0u) << failures;
}

// ENTER of both sizes at every nesting level (the level byte taken modulo 32), the outer
// frame pointers copied from below BP: BP pushed, level - 1 pointers copied, then the new
// frame, BP = the frame and SP lowered by the size. The host's stack pointers are its own:
// where the two push them (BP, the new frame) each must push its own, and BP and SP must
// move alike; the copied pointers must agree.
TEST_F(CompatibilityModeOracle, EnterCopiesTheOuterFramePointersAtEveryLevel)
{
    std::mt19937 random(0xC8);
    constexpr std::uint16_t SP = 0x1000, BP = SP - 0x400;  // the outer frames below BP
    const std::uint32_t host_bp = host.stack_address() - 0x400;
    for (unsigned trial = 0; trial < 800; ++trial) {
        const bool wide = trial % 2 == 1;
        const unsigned size = wide ? 4 : 2;
        const std::uint32_t mask = wide ? 0xFFFFFFFFu : 0xFFFF;
        const auto level = static_cast<std::uint8_t>(trial / 2 % 32 | (random() % 4 == 0 ? random() % 8 << 5 : 0));
        const auto allocated = static_cast<std::uint16_t>(random() % 3 == 0 ? 0 : random() & 0x3F);
        Bytes code;
        if (wide)
            code.push_back(0x66);
        code.insert(code.end(), {0xC8, static_cast<std::uint8_t>(allocated), static_cast<std::uint8_t>(allocated >> 8), level});
        Registers before = random_registers(random);
        before.r[4] |= (random() & 0xFFFF) << 16;  // pushed as the frame by a 32-bit ENTER
        before.r[5] = (before.r[5] & 0xFFFF0000) | BP;
        const std::uint32_t guest_bp = linear_address(before.seg[2], BP);
        std::uint8_t* const host_frames = host.stack_bytes() - 0x400;
        for (unsigned k = 1; k <= 32 * size; ++k)
            guest_memory[guest_bp - k] = host_frames[-static_cast<std::ptrdiff_t>(k)] = static_cast<std::uint8_t>(random());

        host_cpu::State theirs{};
        std::string why = differences(code, native_of(code), before, theirs, host_bp);
        // BP pushed, the level's pointers copied, the new frame: each its own BP and frame.
        const unsigned words = 1 + level % 32;
        for (unsigned k = 0; k < words; ++k) {
            const Pushed p = pushed(before, k, size);
            const bool bp = k == 0, frame = k > 0 && k + 1 == words;
            const bool differ = bp      ? p.here != (before.r[5] & mask) || p.there != (host_bp & mask)
                                : frame ? p.here != ((before.r[4] - size) & mask) ||
                                              p.there != ((host.stack_address() - size) & mask)
                                        : p.here != p.there;
            if (differ)
                why += "word " + std::to_string(k) + " pushed " + hex(p.here, 2 * size) + " against " +
                       hex(p.there, 2 * size) + "; ";
        }
        note(why, code, before);
    }
    EXPECT_EQ(failed, 0u) << failures;
}

// LES and LDS of both sizes: the offset into the register (a word keeping the upper
// half), the segment (as the decoded block left it) from the word after it. The host
// takes no segment but its flat one and, in ES, the null selector: the segments are
// those two.
TEST_F(CompatibilityModeOracle, LesAndLdsLoadTheOffsetAndTheSegmentAfterIt)
{
    std::mt19937 random(0xC4);
    const std::uint16_t flat = host_cpu::HostCpu::flat_selector();
    for (unsigned trial = 0; trial < 400; ++trial) {
        const bool wide = trial % 2 == 1, into_ds = trial % 4 >= 2;
        const unsigned size = wide ? 4 : 2;
        const OnMemory load = on_memory(wide, into_ds ? 0xC5 : 0xC4, random_register(random));
        Registers before = random_registers(random);
        const std::uint16_t segment = into_ds || random() % 2 == 0 ? flat : 0;
        Bytes pointer;
        const std::uint32_t offset = random_operand(random);
        for (unsigned k = 0; k < size; ++k)
            pointer.push_back(static_cast<std::uint8_t>(offset >> (8 * k)));
        pointer.insert(pointer.end(), {static_cast<std::uint8_t>(segment), static_cast<std::uint8_t>(segment >> 8)});
        for (unsigned k = 0; k < 4; ++k)
            pointer.push_back(static_cast<std::uint8_t>(random()));
        put_operand(before, pointer);
        host_cpu::State theirs{};
        std::string why = differences(load.here, load.native, before, theirs);
        const Registers ours = our_registers();
        const std::uint16_t mine = into_ds ? ours.seg[3] : ours.seg[0], host_segment = into_ds ? host.ds_after() : host.es_after();
        if (mine != host_segment)
            why += std::string(into_ds ? "DS " : "ES ") + hex(mine, 4) + " against " + hex(host_segment, 4) + "; ";
        note(why, load.here, before);
    }
    EXPECT_EQ(failed, 0u) << failures;
}

}  // namespace
