// The stops on the entry into an IRQ's handler ("bq"), on reads of a watched range ("wr")
// and the runaway detector (-rw), end to end: where a run stops, what it says, and that
// going back ("gb") returns to each of them.
#include <gtest/gtest.h>

#include "tests/support/session_checks.h"

namespace {

ProcessRun session(const std::string& guest, std::vector<std::string> arguments, const std::string& input)
{
    ScratchFolder folder;
    copy_guest(folder, guest);
    arguments.insert(arguments.begin(), guest);
    return run_zembo(folder, arguments, "\n" + input);
}

std::string pc_session(const std::string& guest, const std::string& input, std::vector<std::string> options = {})
{
    options.insert(options.begin(), {"-x", "-c", "1000"});
    const ProcessRun run = session(guest, options, input);
    EXPECT_EQ(run.exit_status, 0);
    return transcript_from_first_prompt(run.output);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// pc_runaway runs 196,000 instructions of loops, in which the timer's IRQ 0 (every
// 55 ms, 55,000 instructions at -c 1000) enters the BIOS's handler at F000:0400.
TEST(IrqStops, StopAtTheFirstInstructionOfTheHandler)
{
    const std::string out = pc_session("pc_runaway", "bq\n0\nbl\ng\nt\nbq\n0\nbq\n8\nbl\nq\n");
    EXPECT_TRUE(has(out, "Arret sur l'IRQ 0 pose\n"));
    EXPECT_TRUE(has(out, "Autres arrets :\n  IRQ 0\n"));
    EXPECT_TRUE(has(out, "Arret sur l'IRQ 0 en F0400 (F000:0400)\n>F000:0400 0FFF08    BIOS INT 08")) << out;
    // The handler's first instruction has not run: the interrupted loop's flags and IP
    // are on the stack, and a trace runs it.
    EXPECT_TRUE(has(out, "Instructions=D68E (54926)"));
    EXPECT_TRUE(has(out, ">F000:0403"));
    EXPECT_TRUE(has(out, "Arret sur l'IRQ 0 enleve\n"));
    EXPECT_TRUE(has(out, "IRQ invalide : de 0 a 7"));
    EXPECT_FALSE(has(out.substr(out.rfind("enleve")), "Autres arrets"));
}

TEST(IrqStops, OnlyWithThePc)
{
    const ProcessRun run = session("e2e_loop", {}, "bq\nq\n");
    EXPECT_TRUE(has(run.output, "Pas d'IRQ sans -x : la machine n'a pas de PIC\n"));
}

struct ReadStop {
    const char* reader;  // the instruction that read the watched byte
    const char* next;    // where the run stopped, after it
};

// pc_reads reads its byte at 0128 (0x2A) by each kind of instruction in turn.
const ReadStop read_stops[] = {
    {"0190:0103", ">0190:0105 BE2801    MOV SI,0128"},  // MOV AL,[SI]
    {"0190:0108", ">0190:0109 FA        CLI"},          // LODSB
    {"0190:010F", ">0190:0110 89DC      MOV SP,BX"},    // POP DX
    {"0190:0113", ">0190:0117 BE2601    MOV SI,0126"},  // FILD WORD [0128]
    {"0190:0120", ">0190:0120 F3A4      REP MOVSB"},    // its third iteration, two left
};

TEST(ReadWatches, StopAfterEachInstructionThatReads)
{
    const std::string out = pc_session("pc_reads", "wr\n0128 1\ng\ng\ng\ng\ng\ng\n");
    EXPECT_TRUE(has(out, "Lectures surveillees en 01A28 (0190:0128) a 01A28\n"));
    std::size_t at = 0;
    for (const ReadStop& stop : read_stops) {
        SCOPED_TRACE(stop.reader);
        const std::string message = std::string("Lecture surveillee en 01A28 : 2A par ") + stop.reader + "\n" + stop.next;
        at = out.find(message, at);
        ASSERT_NE(at, std::string::npos) << out;
    }
    // The REP stopped between two iterations, with CX where the third left it; the next
    // run finishes it without stopping again, and the store after it reads nothing.
    EXPECT_TRUE(has(out.substr(at), "ECX=00000001"));
    EXPECT_EQ(occurrences_of(out, "Lecture surveillee en"), std::size(read_stops));
}

// A wide operand's bytes are named in address order, by the x87 as by an integer load.
TEST(ReadWatches, NameAWideOperandsBytesInAddressOrder)
{
    const std::string out = pc_session("pc_reads_wide", "wr\n0109 4\ng\ng\n");
    for (const char* reader : {"0190:0100", "0190:0104"}) {
        SCOPED_TRACE(reader);
        std::string lines;
        for (const char* byte : {"01A09 : 11", "01A0A : 22", "01A0B : 33", "01A0C : 44"})
            lines += std::string("Lecture surveillee en ") + byte + " par " + reader + "\n";
        EXPECT_TRUE(has(out, lines)) << out;
    }
}

TEST(ReadWatches, ListedTakenAwayAndCleared)
{
    const std::string out = pc_session("pc_reads", "wr\n0128 2\nw\n0128 1\nwl\nwr\n0128\nwl\nwc\nwl\nq\n");
    EXPECT_TRUE(has(out, "Ecritures surveillees :\n  01A28 (0190:0128) a 01A28\n"
                         "Lectures surveillees :\n  01A28 (0190:0128) a 01A29\n"));
    EXPECT_TRUE(has(out, "Surveillance enlevee en 01A28 (0190:0128) a 01A29\n"));
    const std::string after = out.substr(out.find("Surveillance enlevee"));
    EXPECT_FALSE(has(after.substr(0, after.find("Surveillances effacees")), "Lectures surveillees :"));
    EXPECT_TRUE(has(after, "Surveillances effacees\n"));
    EXPECT_TRUE(has(after.substr(after.find("Surveillances effacees")), "Aucune surveillance\n"));
    const ProcessRun subset = session("e2e_loop", {}, "wr\nq\n");
    EXPECT_TRUE(has(subset.output, "Pas de surveillance des lectures sans -x\n"));
}

// The detector stops the RET to 0190:0600, past the guest's 18 bytes, and not the BIOS
// service, the timer's interrupts, nor a guest's hook in its own bytes; the RET to the
// INT 20h at PSP:0000 that ends a guest is no runaway either. Without it the runaway
// goes unseen: the zeros run up the segment and round to PSP:0000, an ordinary end.
struct RunawayBatch {
    const char* guest;
    bool detector;
    int exit_status;
    const char* end;  // what the batch's summary line says
};

const RunawayBatch runaway_batches[] = {
    {"pc_runaway", true, 2, "arret : IP hors du programme en 01F00 (0190:0600), hors d'un gestionnaire d'interruption"},
    {"pc_runaway", false, 0, "fin du programme"},
    {"pc_byte_map", true, 0, "fin du programme"},
    {"pc_timer_hook", true, 0, "nombre d'instructions atteint"},
};

TEST(Runaway, StopsWhereIpLeavesTheGuestsBytes)
{
    for (const RunawayBatch& batch : runaway_batches) {
        SCOPED_TRACE(std::string(batch.guest) + (batch.detector ? " -rw" : ""));
        std::vector<std::string> options{"-x", "-b", "300000", "-c", "1000"};
        if (batch.detector)
            options.push_back("-runaway");
        const ProcessRun run = session(batch.guest, options, "");
        EXPECT_EQ(run.exit_status, batch.exit_status);
        EXPECT_TRUE(has(run.output, batch.end)) << run.output;
    }
}

// A run that starts outside the guest's bytes runs that instruction first.
TEST(Runaway, TheNextRunGoesOnOneInstruction)
{
    const std::string out = pc_session("pc_runaway", "g\nt\ng\nq\n", {"/rw"});
    EXPECT_TRUE(has(out, "IP hors du programme en 01F00 (0190:0600), hors d'un gestionnaire d'interruption\n"
                         ">0190:0600 0000      ADD [BX+SI],AL"));
    EXPECT_TRUE(has(out, ">0190:0602 0000"));
    EXPECT_TRUE(has(out, "IP hors du programme en 01F04 (0190:0604)"));
}

// The machine at the end of a session: the registers and the time line at the last prompt.
std::string final_state(const std::string& guest, const std::vector<std::string>& options, const std::string& input)
{
    const std::string out = pc_session(guest, input, options);
    const std::size_t last = out.rfind("EAX=");
    return last == std::string::npos ? out : out.substr(last);
}

struct BackToAStop {
    const char* guest;
    std::vector<std::string> options;
    const char* back;     // runs to a later stop, then "gb"
    const char* forward;  // runs to the stop "gb" goes back to
};

const BackToAStop backs[] = {
    {"pc_runaway", {}, "bq\n0\ng\ng\ngb\n", "bq\n0\ng\n"},
    // Back in the handler as the stop left it: "g" runs on to the next IRQ 0, and "gb"
    // from there goes on back.
    {"pc_runaway", {}, "bq\n0\ng\ng\ngb\ng\n", "bq\n0\ng\ng\n"},
    {"pc_runaway", {}, "bq\n0\ng\ng\ng\ngb\ngb\n", "bq\n0\ng\n"},
    {"pc_reads", {}, "wr\n0128 1\ng\ng\ng\ngb\n", "wr\n0128 1\ng\ng\n"},
    // A watch set after the run stops its REP STOSB after the first byte (instruction 5);
    // back there, the next run finishes the REP without stopping again, as after the stop.
    {"watch_writers", {}, "c\n100\nw\n0120 10\ngb\nc\n5\n", "w\n0120 10\ng\nc\n5\n"},
    // Outside the guest's bytes every instruction is a stop of the runaway detector: a
    // run from 0600 stops at 0602, which "t" passed.
    {"pc_runaway", {"-rw"}, "g\nt\ng\ngb\n", "g\ng\n"},
};

TEST(MoreStops, GoingBackReturnsToTheLastOne)
{
    for (const BackToAStop& b : backs) {
        SCOPED_TRACE(std::string(b.guest) + ": " + b.back);
        const std::string back = final_state(b.guest, b.options, b.back);
        EXPECT_TRUE(has(back, "Instructions="));
        EXPECT_EQ(back, final_state(b.guest, b.options, b.forward));
    }
}

}  // namespace
