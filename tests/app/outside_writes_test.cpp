// Writes to guest memory that no guest instruction makes, on the PC of -x: the BIOS and
// DOS services. Watches see them with the service named, and decoded code they overwrite
// runs its new bytes. A REP over a watched range stops once.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/zembo_process.h"

namespace {

std::string console_session(const std::string& guest, const std::string& commands,
                            std::vector<std::string> options = {"-x"})
{
    ScratchFolder folder;
    copy_guest(folder, guest);
    options.insert(options.begin(), guest + ".com");
    const ProcessRun session = run_zembo(folder, options, "\n" + commands + "q\n");
    EXPECT_EQ(session.exit_status, 0);
    return session.output;
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(OutsideWrites, ARepOverAWatchedRangeStopsOnceAndGoGoesOnFromThere)
{
    // buffer at 0190:0120, 16 bytes; then the INT 1Ch vector is watched too.
    const std::string out = console_session("watch_writers", "w\n0120\n10\ng\nw\n0000:0070\n4\ng\n");
    EXPECT_EQ(occurrences(out, "Ecriture surveillee en 01A2"), 1u) << out;
    EXPECT_NE(out.find("Ecriture surveillee en 01A20 : 00 -> 55 par 0190:0109\n>0190:0109 F3AA      REP STOSB"),
              std::string::npos)
        << out;
    // CX and DI where the first iteration left them.
    EXPECT_NE(out.find("ECX=0000000F EDX=00000190 ESP=0000FFFE EBP=0000091C ESI=00000100 EDI=00000121"),
              std::string::npos)
        << out;
    // The second "g" finishes the REP and stops at the DOS service's write.
    EXPECT_NE(out.find("Ecriture surveillee en 00070 : 70 -> 15 par DOS INT 21\n"
                       "Ecriture surveillee en 00071 : 00 -> 01 par DOS INT 21\n"
                       "Ecriture surveillee en 00072 : 00 -> 90 par DOS INT 21\n"
                       "Ecriture surveillee en 00073 : F0 -> 01 par DOS INT 21\n"),
              std::string::npos)
        << out;
}

TEST(OutsideWrites, AWatchOnTheBiosTickCountStopsAtEachTick)
{
    // Under instruction time, so that a loaded host cannot hold the ticks back.
    const std::string out = console_session("watch_writers", "w\n0040:006C\n2\ng\ng\n", {"-x", "-c", "1000"});
    EXPECT_EQ(occurrences(out, "par BIOS INT 08\n"), 2u) << out;
    // The stop is after the service: the stub's saves around its INT 1Ch come next.
    EXPECT_NE(out.find("par BIOS INT 08\n>F000:0403 1E        PUSH DS"), std::string::npos) << out;
}

TEST(OutsideWrites, CodeADosServiceOverwritesRunsItsNewBytes)
{
    const std::string out = console_session("pc_service_code", "r\n012C\n");
    EXPECT_NE(out.find("EBX=00002211"), std::string::npos) << out.substr(out.rfind("EAX="), 120);
}

}  // namespace
