// The x87 forms that run natively on the guest's state held in the host's x87, against
// the same guests with every form through its handler on FpuState: random streams of
// every x87 form from random states (special values, empty registers, unmasked
// exceptions, every rounding and precision), run in budgets that cut them anywhere or one
// instruction at a time, must leave the same x87 state, memory and AX, whatever reads them
// after the run.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cpu/engine/execute.h"
#include "cpu/engine/memory.h"
#include "cpu/engine/pc_state.h"
#include "cpu/engine/run_flags.h"
#include "cpu/engine/run_stats.h"
#include "cpu/x86/start.h"
#include "cpu/x87/host_stack.h"
#include "cpu/x87/native_forms.h"
#include "cpu/x87/opcode_map.h"
#include "debugger/pc_views.h"
#include "tests/cpu/pc_run_reset.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t DATA = 0x2000;       // operands, 0x2000-0x2FFF
constexpr std::uint16_t STATUS_LOG = 0x3000;  // every FNSTSW AX's word, in turn

long double extended(std::uint64_t significand, std::uint16_t sign_exponent)
{
    return from_extended({significand, sign_exponent});
}

// Register values of every class: normals, zeros, denormals, infinities, NaNs, and the
// formats the x87 does not support (unnormals, pseudo-denormals).
long double random_value(std::mt19937& r)
{
    const std::uint64_t bits = (std::uint64_t{r()} << 32) | r();
    switch (r() % 12) {
    case 0: return 0.0L;
    case 1: return -0.0L;
    case 2: return extended(bits & ~(1ull << 63), 0);                        // denormal
    case 3: return extended(1ull << 63, 0x7FFF);                             // infinity
    case 4: return extended((3ull << 62) | (bits >> 2), 0xFFFF);             // QNaN
    case 5: return extended((1ull << 63) | (bits >> 2) | 1, 0x7FFF);         // SNaN
    case 6: return extended(bits & ~(1ull << 63), static_cast<std::uint16_t>(0x3FFF + r() % 64));  // unnormal
    case 7: return extended(bits | (1ull << 63), 0);                         // pseudo-denormal
    case 8: return static_cast<long double>(static_cast<std::int32_t>(r()) % 1000);
    case 9: return extended(bits | (1ull << 63), static_cast<std::uint16_t>(0x3FFF - 70 + r() % 140));
    default: return extended(bits | (1ull << 63), static_cast<std::uint16_t>(r() & 0xFFFF));
    }
}

FpuState random_state(std::mt19937& r)
{
    FpuState s = fpu_power_on();
    for (long double& v : s.registers)
        v = random_value(r);
    s.control = static_cast<std::uint16_t>(0x0040 | (r() & 0x0F00) | (r() % 4 == 0 ? r() & 0x3F : 0x3F));
    set_fpu_top(s, r() % 8);
    if (r() % 4 == 0)
        s.status |= static_cast<std::uint16_t>(r() & (fsw::EXCEPTIONS | fsw::SF | fsw::CONDITIONS));
    raise_exceptions(s, 0);
    for (unsigned p = 0; p < 8; ++p)
        set_physical_tag(s, p, r() % 3 == 0 ? Tag::empty : tag_for(s.registers[p]));
    // Now and then a tag that is not its value's, as a snapshot file may hold.
    if (r() % 8 == 0)
        set_physical_tag(s, r() % 8, static_cast<Tag>(r() % 3));
    return s;
}

// An operand's offset: mostly the data, sometimes the program's own bytes, or with FS
// (FFFF) bytes on either side of the 1 MB wrap.
constexpr std::uint8_t FS_PREFIX = 0x64;

std::uint16_t random_operand(std::mt19937& r, std::size_t program_size, bool wrapping)
{
    if (wrapping)
        return static_cast<std::uint16_t>(0x0006 + r() % 12);
    if (r() % 16 == 0)
        return static_cast<std::uint16_t>(0x0100 + r() % (program_size + 1));
    return static_cast<std::uint16_t>(DATA + r() % 0xF00);
}

// `count` x87 instructions of random valid forms, each FNSTSW AX followed by a store of AX
// to the status log, then HLT.
Bytes random_program(std::mt19937& r, unsigned count)
{
    Bytes program;
    std::uint16_t logged = 0;
    for (unsigned n = 0; n < count;) {
        const auto opcode = static_cast<std::uint8_t>(0xD8 + r() % 8);
        const bool memory = r() % 2 == 0;
        const auto modrm = static_cast<std::uint8_t>(memory ? ((r() % 8) << 3) | 6 : 0xC0 | (r() % 64));
        if (find_x87_form(opcode, modrm) == nullptr)
            continue;
        if (r() % 8 == 0)
            program.push_back(0x66);
        const bool wrapping = memory && r() % 16 == 0;
        if (wrapping)
            program.push_back(FS_PREFIX);
        program.insert(program.end(), {opcode, modrm});
        if (memory) {
            const std::uint16_t at = random_operand(r, program.size(), wrapping);
            program.insert(program.end(), {static_cast<std::uint8_t>(at), static_cast<std::uint8_t>(at >> 8)});
        }
        if (opcode == 0xDF && modrm == 0xE0) {
            const auto at = static_cast<std::uint16_t>(STATUS_LOG + 2 * (logged++ % 0x400));
            program.insert(program.end(), {0xA3, static_cast<std::uint8_t>(at), static_cast<std::uint8_t>(at >> 8)});
        }
        ++n;
    }
    program.push_back(0xF4);
    return program;
}

// A program that stores into itself may run on into random bytes: runs stop at this count,
// the engine's at the end of a block past it.
constexpr std::uint64_t CAP = 100000;

struct Outcome {
    FpuState fpu;
    std::string view;  // the debugger's x87 lines
    std::uint16_t ax;
    std::uint64_t instructions;
    std::vector<std::uint8_t> memory;
};

// Through the engine in stretches of random budgets, or one instruction at a time as "t"
// runs them; with the native forms or the handlers alone.
struct Way {
    bool native;
    bool steps;
};

Outcome run(const Bytes& program, const FpuState& start, std::uint32_t seed, Way way)
{
    std::mt19937 r(seed);
    for (std::uint32_t a = 0; a < GUEST_MEMORY_SIZE; ++a)
        guest_memory[a] = static_cast<std::uint8_t>(r());
    std::memset(guest_memory, 0, 0x400);
    const std::uint32_t data = linear_address(PC_PSP_SEGMENT, DATA);
    for (std::uint32_t k = 0; k < 0x1000; k += 10) {
        const Extended e = to_extended(random_value(r));
        std::memcpy(guest_memory + data + k, &e.significand, 8);
        std::memcpy(guest_memory + data + k + 8, &e.sign_exponent, 2);
    }
    std::memcpy(guest_memory + linear_address(PC_PSP_SEGMENT, 0x0100), program.data(), program.size());
    native_x87_forms = way.native;
    machine_kind = MachineKind::pc;
    forget_decoded_code();
    reset_pc_registers();
    set_segment(4, 0xFFFF);
    x87_unit = start;
    cpu.IF = 0;
    instruction_count = 0;
    run_active = 1;
    stop_request = 0;
    testing::internal::CaptureStdout();  // a program that stores into itself may end unknown
    while (run_active != 0 && stop_request == 0 && !cpu_halted && instruction_count < CAP) {
        if (way.steps) {
            execute_instruction(current_opcode());
            ++instruction_count;
        } else {
            run_engine(1 + r() % 24);
            sync_engine_counts();
        }
    }
    testing::internal::GetCapturedStdout();
    return {x87_unit, x87_block(), cpu.AX, instruction_count, {guest_memory, guest_memory + GUEST_MEMORY_SIZE}};
}

std::string hex_state(const FpuState& s)
{
    char text[64];
    std::string out;
    for (unsigned p = 0; p < 8; ++p) {
        const Extended e = to_extended(s.registers[p]);
        std::snprintf(text, sizeof text, "R%u %04X %016llX\n", p, e.sign_exponent,
                      static_cast<unsigned long long>(e.significand));
        out += text;
    }
    std::snprintf(text, sizeof text, "cw %04X sw %04X tw %04X ip %05X op %03X dp %05X\n", s.control, s.status,
                  s.tags, s.instruction_pointer, s.last_opcode, s.operand_pointer);
    return out + text;
}

class X87Native : public testing::Test {
protected:
    void TearDown() override
    {
        native_x87_forms = true;
        x87_unit = fpu_power_on();
        reset_after_pc_runs();
    }
};

TEST_F(X87Native, RandomStreamsLeaveWhatTheHandlersLeave)
{
    std::mt19937 random(87);
    const std::uint64_t loads_before = x87_loads;
    for (std::uint32_t guest = 0; guest < 300; ++guest) {
        SCOPED_TRACE("guest " + std::to_string(guest));
        const Bytes program = random_program(random, 40);
        const FpuState start = random_state(random);
        for (const bool steps : {false, true}) {
            SCOPED_TRACE(steps ? "single steps" : "engine");
            const std::uint64_t loads = x87_loads;
            const Outcome handlers = run(program, start, guest, {false, steps});
            EXPECT_EQ(x87_loads, loads) << "no load without native forms";
            const Outcome native = run(program, start, guest, {true, steps});
            ASSERT_EQ(hex_state(native.fpu), hex_state(handlers.fpu));
            EXPECT_EQ(native.view, handlers.view);
            EXPECT_EQ(native.ax, handlers.ax);
            EXPECT_EQ(native.instructions, handlers.instructions);
            std::size_t first = 0;
            while (first < native.memory.size() && native.memory[first] == handlers.memory[first])
                ++first;
            ASSERT_TRUE(native.memory == handlers.memory) << "guest memory differs from " << std::hex << first;
        }
    }
    EXPECT_GT(x87_loads - loads_before, 300u) << "the native forms ran";
}

}  // namespace

namespace {

// Of a NaN, FPREM and FPREM1 leave C0 and C3 as the guest had them (C1 and C2 are 0), whatever the
// host's x87 ran before: the native forms and the handlers then agree.
TEST(X87Remainder, OfANaNKeepsTheGuestsConditionsWhateverTheHostRanBefore)
{
    for (const std::uint8_t modrm : {std::uint8_t{0xF8}, std::uint8_t{0xF5}}) {
        for (const std::uint16_t kept : {std::uint16_t{0}, std::uint16_t{fsw::C3 | fsw::C1 | fsw::C0}}) {
            SCOPED_TRACE(std::to_string(modrm) + " " + std::to_string(kept));
            FpuState s = fpu_power_on();
            fpu_push(s, 1.0L);
            fpu_push(s, indefinite());
            set_conditions(s, fsw::CONDITIONS, kept);
            // The host's last instruction leaves the other conditions: unordered, or greater.
            (void)host_compare(kept != 0 ? 2.0L : indefinite(), 1.0L, true);
            std::uint16_t ax = 0;
            struct NoMemory final : X87Memory {
                std::uint8_t read8(std::uint32_t) override { return 0; }
                void write8(std::uint32_t, std::uint8_t) override {}
            } memory;
            ASSERT_EQ(execute_x87(s, 0xD9, modrm, memory, 0, ax, 0), X87Result::done);
            EXPECT_EQ(s.status & fsw::CONDITIONS, kept & (fsw::C3 | fsw::C0));
        }
    }
}

}  // namespace
