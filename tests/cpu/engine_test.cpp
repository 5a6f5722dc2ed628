// The run engine against the single-step path: stops inside a block, self-modifying
// code, runs to an offset, F12, Ctrl+C and F6 between two engine runs, and every test
// guest run both ways.
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "app/host_events.h"
#include "app/hotkeys.h"
#include "app/session.h"
#include "app/run_loop.h"
#include "app/keyboard_handler.h"
#include "cpu/engine/operands.h"
#include "cpu/engine/snapshot.h"
#include "host/backend.h"
#include "devices/key_slot.h"
#include "tests/cpu/engine_runs.h"
#include "tests/support/keyboard_state.h"

namespace {

// The session the hotkeys write their files for.
Session test_session;

constexpr std::uint64_t NO_LIMIT = ~std::uint64_t{0};

std::uint8_t attributes_at(std::uint16_t offset) { return memory_attributes[linear_address(LOAD_SEGMENT, offset)]; }

// A loop of five passes that leaves AX = 5, then INC BX, then the given bytes from 0108.
std::vector<std::uint8_t> after_five_passes(std::initializer_list<std::uint8_t> rest)
{
    std::vector<std::uint8_t> bytes = {
        0xB9, 0x05, 0x00,  // 0100 mov cx, 5
        0x40,              // 0103 inc ax
        0x49,              // 0104 dec cx
        0x75, 0xFC,        // 0105 jnz 0103
        0x43,              // 0107 inc bx
    };
    bytes.insert(bytes.end(), rest);
    return bytes;
}

struct GuestCase {
    const char* name;
    std::vector<std::uint8_t> bytes;  // at 1586:0100
    std::uint16_t stop_ip;            // where the run ends: on the RET or on the stop
    std::uint64_t instructions;       // executed, the stopping one included
    std::uint16_t ax;
};

// Each guest runs to its end with the engine, then with single steps; both must agree on
// everything, and with the numbers worked out from the listing.
const GuestCase guest_cases[] = {
    {"unknown opcode after a loop", after_five_passes({
         0xF4,        // 0108 hlt: unknown, the run stops here
         0x40, 0xC3,  // 0109 never run
     }),
     0x0108, 1 + 5 * 3 + 2, 5},
    {"division by zero in the middle of a block", after_five_passes({
         0xF7, 0xF1,        // 0108 div cx: CX is 0, the run stops here
         0x40, 0x40, 0xC3,  // 010A never run
     }),
     0x0108, 1 + 5 * 3 + 2, 5},
    // ADD's flags: SF, PF and AF set, ZF and CF clear, unlike INC BX's before it. A later
    // ADD or SUB in the block would overwrite them, but the run stops in between.
    {"flags of an ADD seen by a division by zero before the next SUB", after_five_passes({
         0x81, 0xC3, 0xFF, 0x7F,  // 0108 add bx, 7FFF
         0xF7, 0xF1,              // 010C div cx: CX is 0, the run stops here
         0x29, 0xC0, 0xC3,        // 010E sub ax, ax; ret: never run
     }),
     0x010C, 1 + 5 * 3 + 1 + 2, 5},
    {"flags of an ADD seen after a store that turns the next ADD into a MOV", after_five_passes({
         0xB0, 0xB8,              // 0108 mov al, B8: MOV AX,imm
         0x81, 0xC3, 0xFF, 0x7F,  // 010A add bx, 7FFF
         0x88, 0x06, 0x12, 0x01,  // 010E mov [0112], al
         0x05, 0x00, 0x00,        // 0112 add ax, 0, run as mov ax, 0
         0xC3,                    // 0115 ret
     }),
     0x0115, 1 + 5 * 3 + 1 + 5, 0},
    {"store into the next instruction of the running block",
     {
         0xB9, 0x04, 0x00,        // 0100 mov cx, 4
         0x88, 0x0E, 0x08, 0x01,  // 0103 mov [0108], cl: the immediate of the next ADD
         0x05, 0x00, 0x00,        // 0107 add ax, 0 (patched to CX)
         0x49,                    // 010A dec cx
         0x75, 0xF6,              // 010B jnz 0103
         0xC3,                    // 010D ret
     },
     0x010D, 1 + 4 * 4 + 1, 4 + 3 + 2 + 1},
    {"store into the next block, decoded and linked in earlier passes",
     {
         0xB9, 0x03, 0x00,        // 0100 mov cx, 3
         0x88, 0x0E, 0x0C, 0x01,  // 0103 mov [010C], cl: the immediate of the ADD
         0x39, 0xDB,              // 0107 cmp bx, bx
         0x74, 0x00,              // 0109 jz 010B: the ADD starts the next block
         0x05, 0x00, 0x00,        // 010B add ax, 0 (patched to CX)
         0x49,                    // 010E dec cx
         0x75, 0xF2,              // 010F jnz 0103
         0xC3,                    // 0111 ret
     },
     0x0111, 1 + 3 * 6 + 1, 3 + 2 + 1},
    {"store into a loop decoded long ago, then run again",
     {
         0xB9, 0x00, 0x01,        // 0100 mov cx, 0100
         0x05, 0x01, 0x00,        // 0103 add ax, 1 (then 2, then 3)
         0x49,                    // 0106 dec cx
         0x75, 0xFA,              // 0107 jnz 0103
         0xFE, 0x06, 0x04, 0x01,  // 0109 inc byte [0104]: the ADD's immediate
         0xB9, 0x10, 0x00,        // 010D mov cx, 0010
         0x45,                    // 0110 inc bp
         0x83, 0xFD, 0x01,        // 0111 cmp bp, 1
         0x74, 0xED,              // 0114 jz 0103: the loop once more
         0xC3,                    // 0116 ret
     },
     0x0116, 1 + 256 * 3 + 5 + 16 * 3 + 5 + 1, 256 * 1 + 16 * 2},
    {"word store with its low byte in data and its high byte in code",
     {
         0xBA, 0x00, 0x48,        // 0100 mov dx, 4800: 48 is DEC AX
         0xB9, 0x02, 0x00,        // 0103 mov cx, 2
         0x39, 0xC0,              // 0106 cmp ax, ax
         0x74, 0x01,              // 0108 jz 010B, over the data byte
         0x00,                    // 010A data
         0x40,                    // 010B inc ax (dec ax from the second pass on)
         0x89, 0x16, 0x0A, 0x01,  // 010C mov [010A], dx
         0x49,                    // 0110 dec cx
         0x75, 0xF3,              // 0111 jnz 0106
         0xC3,                    // 0113 ret
     },
     0x0113, 2 + 2 * 6 + 1, 0},
    {"word store with its low byte in code and its high byte in data",
     {
         0xB9, 0x02, 0x00,        // 0100 mov cx, 2
         0xBA, 0x02, 0x00,        // 0103 mov dx, 0002: a jump displacement, then the data byte
         0x39, 0xC0,              // 0106 cmp ax, ax
         0x74, 0x00,              // 0108 jz 010A: the loop starts a block of its own
         0x39, 0xC0,              // 010A cmp ax, ax
         0x74, 0x01,              // 010C jz 010F (jz 0110 from the second pass on)
         0x00,                    // 010E data
         0x40,                    // 010F inc ax
         0x89, 0x16, 0x0D, 0x01,  // 0110 mov [010D], dx
         0x49,                    // 0114 dec cx
         0x75, 0xF3,              // 0115 jnz 010A
         0xC3,                    // 0117 ret
     },
     0x0117, 4 + 6 + 5 + 1, 1},
};

void PrintTo(const GuestCase& c, std::ostream* out) { *out << c.name; }

class EngineAgainstSteps : public testing::TestWithParam<GuestCase> {};

TEST_P(EngineAgainstSteps, SameStateAndCountsAtTheEnd)
{
    const GuestCase& c = GetParam();
    load_guest_image(c.bytes);
    run_engine_until_count(NO_LIMIT);
    const MachineState engine = machine_state();
    EXPECT_EQ(engine.registers.IP, c.stop_ip);
    EXPECT_EQ(engine.instructions, c.instructions);
    EXPECT_EQ(engine.registers.AX, c.ax);
    expect_same_machine(engine, stepped_state(c.bytes, NO_LIMIT));
}

INSTANTIATE_TEST_SUITE_P(Guests, EngineAgainstSteps, testing::ValuesIn(guest_cases));

// A loop that stores into the data byte between two decoded blocks on every pass: no block
// is retired, so one engine run goes from the first instruction to the RET.
TEST(EngineStores, DataBesideCodeRetiresNothing)
{
    const std::vector<std::uint8_t> bytes = {
        0x39, 0xC0,              // 0100 cmp ax, ax
        0x74, 0x01,              // 0102 jz 0105, over the data byte
        0x00,                    // 0104 data
        0xB9, 0x00, 0x01,        // 0105 mov cx, 0100
        0x88, 0x0E, 0x04, 0x01,  // 0108 mov [0104], cl
        0x49,                    // 010C dec cx
        0x75, 0xF9,              // 010D jnz 0108
        0xC3,                    // 010F ret
    };
    load_guest_image(bytes);
    run_engine(1 << 20);
    EXPECT_EQ(stop_request, 1) << "the engine left before the RET: a block was retired";
    const MachineState engine = machine_state();
    EXPECT_EQ(engine.instructions, 2 + 1 + 256 * 3 + 1u);
    EXPECT_EQ(guest_memory[linear_address(LOAD_SEGMENT, 0x0104)], 1);
    EXPECT_NE(attributes_at(0x0103) & attribute::CODE, 0) << "the JZ's displacement";
    EXPECT_EQ(attributes_at(0x0104) & attribute::CODE, 0);
    for (std::uint16_t offset = 0x0105; offset <= 0x010F; ++offset)
        EXPECT_NE(attributes_at(offset) & attribute::CODE, 0) << std::hex << offset;
    expect_same_machine(engine, stepped_state(bytes, NO_LIMIT));
}


// A block that others link to is patched on every pass from a third: the links into it
// go with it, so that the jump to it runs the new code (a link left behind would reach
// the retired block after it is freed, which the sanitizer build reports).
TEST(EngineStores, IntoABlockOthersLinkTo)
{
    std::vector<std::uint8_t> bytes(0x28, 0x90);
    const auto put = [&](std::uint16_t at, std::initializer_list<std::uint8_t> b) {
        std::copy(b.begin(), b.end(), bytes.begin() + (at - 0x100));
    };
    put(0x100, {0xB9, 0x03, 0x00});                          // mov cx, 3
    put(0x103, {0x39, 0xC0, 0x74, 0x09});                    // cmp ax, ax; jz 0110: linked there
    put(0x110, {0xB8, 0x01, 0x00, 0x01, 0xC3});              // mov ax, 1 (patched); add bx, ax
    put(0x115, {0x39, 0xC0, 0x74, 0x07});                    // cmp ax, ax; jz 0120
    put(0x120, {0x88, 0x0E, 0x11, 0x01, 0x49, 0x75, 0xDC});  // mov [0111], cl; dec cx; jnz 0103
    put(0x127, {0xC3});                                      // ret
    load_guest_image(bytes);
    run_engine_until_count(NO_LIMIT);
    const MachineState engine = machine_state();
    EXPECT_EQ(engine.registers.BX, 1 + 3 + 2) << "each pass adds the patched immediate";
    expect_same_machine(engine, stepped_state(bytes, NO_LIMIT));
}

// An instruction that runs past CS:FFFF takes its last bytes from CS:0000, as IP wraps
// within the segment; a store there must retire the block that holds it. Here MOV AX's
// high immediate byte is at CS:0000, and the loop patches it with CL.
TEST(EngineStores, IntoTheBytesOfAnInstructionThatWrapsTheSegment)
{
    const std::vector<std::uint8_t> bytes = {
        0xB9, 0x02, 0x00,        // FFF9 mov cx, 2
        0x90, 0x90,              // FFFC nop, nop
        0xB8, 0x34, 0x12,        // FFFE mov ax, 1234: the 12 is at CS:0000
        0x88, 0x0E, 0x00, 0x00,  // 0001 mov [0000], cl
        0x49,                    // 0005 dec cx
        0x75, 0xF6,              // 0006 jnz FFFE
        0xF4,                    // 0008 hlt: the end
    };
    const auto run = [&](bool with_engine) {
        load_guest_image({});
        cpu.IP = 0xFFF9;
        place_bytes(bytes);
        if (with_engine)
            run_engine_until_count(NO_LIMIT);
        else
            step_until_count(NO_LIMIT);
        return machine_state();
    };
    const MachineState engine = run(true);
    EXPECT_EQ(engine.registers.AX, 0x0234) << "the second pass loads the patched byte";
    EXPECT_EQ(engine.registers.IP, 0x0008);
    expect_same_machine(engine, run(false));
}

// ---- Runs to an offset ----------------------------------------------------------------

// As "r" runs: blocks end before the target, and the run stops when IP comes back to it
// (or, so that a missed target fails instead of hanging, after a million instructions).
void run_engine_to(std::uint16_t target)
{
    set_engine_stop_ip(target);
    do {
        run_engine(4096);
        sync_engine_counts();
    } while (guest_running() && cpu.IP != target && instruction_count < 1000000);
}

void step_to(std::uint16_t target)
{
    do
        step_once();
    while (guest_running() && cpu.IP != target);
}

struct RunToCase {
    const char* name;
    std::uint16_t target;
    bool decoded_before;  // the guest ran freely first, with its blocks decoded whole
    std::uint64_t instructions;
};

// e2e_long_block's loop: a block of 32 instructions from 0100 (0113 is its 14th), one of
// 12 from 0137 (013B is the loop's 36th instruction).
const RunToCase run_to_cases[] = {
    {"target in the middle of the first block", 0x0113, false, 13},
    {"target in the middle of the second block", 0x013B, false, 35},
    {"target in the middle of a block decoded whole before", 0x0113, true, 13},
    {"target at the start: the whole loop runs once", 0x0100, false, 44},
};

void PrintTo(const RunToCase& c, std::ostream* out) { *out << c.name; }

class EngineRunTo : public testing::TestWithParam<RunToCase> {};

TEST_P(EngineRunTo, StopsExactlyAtTheTarget)
{
    const RunToCase& c = GetParam();
    const std::vector<std::uint8_t> image = guest_image("e2e_long_block");
    load_guest_image(image);
    if (c.decoded_before) {
        run_engine(1000);
        restart_guest(image);  // the decoded blocks stay: the run to the offset must drop them
    }
    run_engine_to(c.target);
    const MachineState engine = machine_state();
    EXPECT_EQ(engine.registers.IP, c.target);
    EXPECT_EQ(engine.instructions, c.instructions);

    load_guest_image(image);
    step_to(c.target);
    expect_same_machine(engine, machine_state());
}

INSTANTIATE_TEST_SUITE_P(Offsets, EngineRunTo, testing::ValuesIn(run_to_cases));


// ---- Stops from outside, between two engine runs --------------------------------------

constexpr std::uint8_t KEY_RELEASE = 0x80;

// A free run as "go" starts it: the keyboard handler in, no key held, no latch spent.
class EngineFreeRun : public testing::Test {
protected:
    ScratchFolder folder;

    void SetUp() override
    {
        clear_keyboard_state();
        interrupt_requested = 0;
        test_session.program_name = folder.file("intro.com");
    }

    static void start_free_run()
    {
        install_program_keyboard_handler();
        free_run = 1;
    }

    void TearDown() override
    {
        set_keyboard_vector(system_keyboard_handler);
        keyboard_handler_installed = 0;
        interrupt_requested = 0;
        free_run = 0;
    }
};

struct OutsideStop {
    const char* name;
    void (*act)();  // between two engine runs, as the run loop's attention does
};

const OutsideStop outside_stops[] = {
    // As the run loop acts on what the poll and the servicing report.
    {"F12", [] {
         deliver_scan_code(set_one::f12);
         if (poll_hotkeys(test_session) == RunResult::break_key)
             stop_run_to_console();
     }},
    {"Ctrl+C", [] {
         interrupt_requested = 1;
         if (service_host_events() == RunResult::interrupted)
             stop_run_to_console();
     }},
};

// e2e_long_block loops for ever; the run is stopped after an odd number of engine runs of
// odd budgets, so that it stops between the loop's two blocks as well as at its start.
TEST_F(EngineFreeRun, StopFromOutsideLeavesTheStateOfTheInstructionsRun)
{
    const std::vector<std::uint8_t> image = guest_image("e2e_long_block");
    std::set<std::uint16_t> stopped_at;
    for (const OutsideStop& stop : outside_stops) {
        for (int runs_before_stop : {1, 2, 37, 400}) {
            SCOPED_TRACE(testing::Message() << stop.name << " after " << runs_before_stop << " runs");
            load_guest_image(image);
            start_free_run();
            for (int n = 0; run_active != 0; ++n) {
                run_engine(97 + 13 * n);
                if (n + 1 == runs_before_stop)
                    stop.act();
            }
            EXPECT_EQ(keyboard_handler_installed, 0);
            const MachineState engine = machine_state();
            stopped_at.insert(engine.registers.IP);
            MachineState stepped = stepped_state(image, engine.instructions);
            stepped.active = 0;  // the stop's own doing
            expect_same_machine(engine, stepped);
            deliver_scan_code(set_one::f12 | KEY_RELEASE);
            key_down[set_one::f12] = 0;
            break_latch = 0;
        }
    }
    EXPECT_EQ(stopped_at, (std::set<std::uint16_t>{0x0100, 0x0137})) << "both block boundaries";
}

// F6 over code that was decoded: the engine runs the code the snapshot brought back.
// The guest first loops at 0100; the snapshot holds other code at the same place.
TEST_F(EngineFreeRun, SnapshotLoadedOverDecodedCodeRunsTheLoadedCode)
{
    const std::vector<std::uint8_t> looping = {
        0x40,        // 0100 inc ax
        0x39, 0xC0,  // 0101 cmp ax, ax
        0x74, 0xFB,  // 0103 jz 0100
    };
    const std::vector<std::uint8_t> saved = {
        0xBB, 0x34, 0x12,  // 0100 mov bx, 1234
        0x43,              // 0103 inc bx
        0xC3,              // 0104 ret
    };
    load_guest_image(saved);
    save_snapshot(folder.file("intro.zmb"));

    // The same run both ways: the loop for a while, F6, on to the end. The single steps go
    // as far before F6 as the engine's whole blocks went.
    std::uint64_t before_load = 5000;
    const auto run = [&](bool with_engine) {
        load_guest_image(looping);
        start_free_run();
        if (with_engine) {
            run_engine_until_count(before_load);
            before_load = instruction_count;
        } else {
            step_until_count(before_load);
        }
        deliver_scan_code(set_one::f6);
        poll_hotkeys(test_session);
        EXPECT_EQ(load_latch, 1);
        if (with_engine)
            run_engine_until_count(before_load + 100);
        else
            step_until_count(before_load + 100);
        deliver_scan_code(set_one::f6 | KEY_RELEASE);
        return machine_state();
    };
    const MachineState engine = run(true);
    const MachineState stepped = run(false);
    EXPECT_EQ(engine.stop, 1) << "the loaded code's RET ended the run";
    EXPECT_EQ(engine.registers.BX, 0x1235);
    EXPECT_EQ(engine.registers.IP, 0x0104);
    expect_same_machine(engine, stepped);
}

// ---- Every test guest both ways ------------------------------------------------------

struct GuestRun {
    const char* guest;
    std::uint64_t limit;  // instructions, for the guests that never end
};

const GuestRun guest_runs[] = {
    {"e2e_steps", NO_LIMIT},           {"e2e_segments", NO_LIMIT},       {"e2e_unknown", NO_LIMIT},
    {"e2e_patch", NO_LIMIT},           {"e2e_loop", 100000},             {"e2e_long_block", 300000},
    {"bench_intro", NO_LIMIT},         {"bench_short_blocks", NO_LIMIT}, {"window_picture", 2000000},
    {"demo", 2000000},                 {"e2e_many_blocks", NO_LIMIT},  // past the cache's limit
};

void PrintTo(const GuestRun& r, std::ostream* out) { *out << r.guest; }

class EngineDifferential : public testing::TestWithParam<GuestRun> {};

// A free run in budgets like the run loop's, checked after each of the first few engine
// runs and at the end against single steps through the same number of instructions.
TEST_P(EngineDifferential, FreeRunMatchesSingleSteps)
{
    const GuestRun& r = GetParam();
    const std::vector<std::uint8_t> image = guest_image(r.guest);
    ASSERT_FALSE(image.empty()) << r.guest;
    load_guest_image(image);
    std::vector<MachineState> checkpoints;
    for (const std::int64_t budget : {1, 1, 5, 40, 1000, 20000}) {
        if (!guest_running())
            break;
        run_engine(budget);
        checkpoints.push_back(machine_state());
    }
    run_engine_until_count(r.limit);
    checkpoints.push_back(machine_state());
    if (r.limit == NO_LIMIT)
        EXPECT_FALSE(guest_running()) << "the guest ends";

    load_guest_image(image);
    for (const MachineState& engine : checkpoints) {
        SCOPED_TRACE(testing::Message() << "after " << engine.instructions << " instructions");
        step_until_count(engine.instructions);
        expect_same_machine(engine, machine_state());
    }
}

INSTANTIATE_TEST_SUITE_P(TestGuests, EngineDifferential, testing::ValuesIn(guest_runs));

}  // namespace
