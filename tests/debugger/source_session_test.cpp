// Sessions with the guest's nasm listing: beside the guest as NAME.lst or named by -l,
// its labels and source lines in the listings, labels where an address is asked for.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/session_checks.h"

namespace {


void copy_listing(const ScratchFolder& folder, const std::string& guest, const std::string& as)
{
    std::filesystem::copy_file(std::filesystem::path(environment("ZEMBO_GUESTS")) / "listings" / (guest + ".lst"),
                               folder.path / as);
}

// listing_forms with its listing beside it, given the console input.
ProcessRun run_with_listing(const std::string& input)
{
    ScratchFolder folder;
    copy_guest(folder, "listing_forms");
    copy_listing(folder, "listing_forms", "listing_forms.lst");
    ProcessRun run = run_zembo(folder, {"listing_forms"}, input);
    EXPECT_EQ(run.exit_status, 0);
    return run;
}

TEST(SourceSession, ListingBesideTheGuestGivesLabelsAndSource)
{
    const ProcessRun run = run_with_listing("\nw\ntable 4\nb\nfinish\ng\nr\nstart.again\n");
    const std::string& out = run.output;
    EXPECT_NE(out.find("- Listing : \"listing_forms.lst\", 6 etiquette(s)\n"), std::string::npos);
    EXPECT_NE(out.find("           start:\n>1586:0100 B90300    MOV CX,0003                ; mov cx, 3\n"),
              std::string::npos);
    EXPECT_NE(out.find("           start.again:\n 1586:0103 40        INC AX"), std::string::npos);
    EXPECT_NE(out.find("Point d'arret pose en 159A7 (1586:0147)\n"), std::string::npos);
    EXPECT_NE(out.find("Point d'arret en 159A7 (1586:0147)\n           finish:\n>1586:0147 90"), std::string::npos);
    EXPECT_NE(out.find("Ecritures surveillees en 159A9 (1586:0149) a 159AC\n"), std::string::npos);
    // "r start.again" from finish runs to the guest's RET, which ends the session; the
    // label was taken whole, nothing of it left to read as a command.
    EXPECT_EQ(out.find("Adresse illisible"), std::string::npos);
}

TEST(SourceSession, RunToALabel)
{
    const ProcessRun run = run_with_listing("\nt\nr\nstart.again\nr\nstart.again\nq\n");
    // CX=3: the first "r" stops after the JNZ comes back, the second once more.
    const std::string transcript = transcript_from_first_prompt(run.output);
    EXPECT_EQ(occurrences_of(transcript, ">1586:0103 40        INC AX"), 3u) << transcript;
    EXPECT_NE(transcript.find("AX=0001 BX=0000 CX=0002"), std::string::npos);
    EXPECT_NE(transcript.find("AX=0002 BX=0000 CX=0001"), std::string::npos);
}

// With -x the listing's offsets are the 0190 segment's, and "u" lists from a label with
// the source beside the code, as the console's own listing does.
TEST(SourceSession, UnassembleShowsTheSource)
{
    ScratchFolder folder;
    copy_guest(folder, "listing_forms");
    copy_listing(folder, "listing_forms", "listing_forms.lst");
    const ProcessRun run = run_zembo(folder, {"listing_forms", "-x"}, "\nu\nfinish\nq\n");
    EXPECT_NE(run.output.find("Adresse a desassembler :            finish:\n"
                              " 0190:0147 90        NOP                        ; %1\n"),
              std::string::npos)
        << run.output;
}

// -l names a listing anywhere; one that cannot be read is said, and the session goes on
// without source. Without a listing "finish" reads as the number F.
TEST(SourceSession, ListingNamedOnTheCommandLine)
{
    ScratchFolder folder;
    copy_guest(folder, "listing_forms");
    copy_listing(folder, "listing_forms", "other.lst");
    const ProcessRun named = run_zembo(folder, {"listing_forms", "-l", "other.lst"}, "\nb\nfinish\nq\n");
    EXPECT_NE(named.output.find("Point d'arret pose en 159A7 (1586:0147)\n"), std::string::npos);

    const ProcessRun missing = run_zembo(folder, {"listing_forms", "-l", "none.lst"}, "\nb\nfinish\nq\n");
    EXPECT_EQ(missing.exit_status, 0);
    EXPECT_NE(missing.output.find("ERREUR : Le listing none.lst ne peut etre lu"), std::string::npos);
    EXPECT_NE(missing.output.find("Point d'arret pose en 1586F (1586:000F)\n"), std::string::npos);
    EXPECT_EQ(missing.output.find("; mov cx"), std::string::npos);
}

}  // namespace
