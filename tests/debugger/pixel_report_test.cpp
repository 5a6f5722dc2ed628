// The pixel report ("px", and a click on the window at the prompt): for a pixel drawn by
// a known instruction in each kind of mode, the VGA memory behind it, its colour, and
// the writers of its bytes and of its DAC entry as "qui" names them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/session_checks.h"

namespace {

struct PixelCase {
    const char* guest;
    const char* point;  // "x y", as typed after "px"
    std::vector<std::string> lines;  // in this order, one after the other
    const char* run = "c\n100\n";  // what brings the guest to the picture
};

class PixelReport : public ::testing::TestWithParam<PixelCase> {};

// Each guest draws its pixel within its first 30 instructions and then loops (or is run
// to its RET); under -x -c the first report on a pixel runs the machine again from the
// start to find its writers.
TEST_P(PixelReport, NamesTheBytesAndTheInstructionThatWroteThem)
{
    const PixelCase& c = GetParam();
    const std::string out = guest_session_transcript(c.guest, {"-x", "-c", "1000"}, std::string(c.run) + "px\n" + c.point + "\nq\n");
    std::string expected;
    for (const std::string& line : c.lines)
        expected += line + "\n";
    EXPECT_NE(out.find(expected), std::string::npos) << out;
    EXPECT_EQ(out.find("Attention"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PixelReport,
    ::testing::Values(
        // Mode 13h: one chained byte; the DAC entry set by three OUTs before it.
        PixelCase{"pc_pixel_13", "A0 64",
                  {"Pixel 00A0,0064 (160,100) de l'image 320 x 200 : couleur 2A, DAC 3F 20 10 (FF 82 41)",
                   "Memoire video : octet A7DA0 (A000:7DA0)",
                   "Ecritures de A7DA0 (A000:7DA0) suivies depuis le debut : la machine est rejouee",
                   "Ecritures de la couleur 2A du DAC suivies depuis le debut : la machine est rejouee",
                   "Dernieres ecritures de A7DA0 (A000:7DA0) :",
                   "  instruction 18, trame 0 : 00 -> 2A par 0190:011D 26C6052A  MOV BYTE [ES:DI],2A",
                   "Dernieres ecritures de la couleur 2A du DAC :",
                   "  instruction 10, trame 0 : rouge 3F -> 3F par 0190:010E EE        OUT DX,AL",
                   "  instruction 12, trame 0 : vert 1F -> 20 par 0190:0111 EE        OUT DX,AL",
                   "  instruction 14, trame 0 : bleu 00 -> 10 par 0190:0114 EE        OUT DX,AL"}},
        // Mode 12h: bit 3 of the four planes' byte 50 * 80 + 12, written through set/reset.
        PixelCase{"pc_pixel_12", "64 32",
                  {"Pixel 0064,0032 (100,50) de l'image 640 x 480 : couleur 04, DAC 30 00 00 (C3 00 00)",
                   "Memoire video : bit 3 des plans 0 1 2 3 en 0FAC : octet A0FAC (A000:0FAC)",
                   "Ecritures de A0FAC (A000:0FAC) suivies depuis le debut : la machine est rejouee",
                   "Ecritures de la couleur 04 du DAC suivies depuis le debut : la machine est rejouee",
                   "Dernieres ecritures de A0FAC (A000:0FAC) :",
                   "  instruction 26, trame 0 : 00 -> 00 par 0190:012F 268805    MOV [ES:DI],AL",
                   "Dernieres ecritures de la couleur 04 du DAC :",
                   "  instruction 10, trame 0 : rouge 2A -> 30 par 0190:010E EE        OUT DX,AL"}},
        // Mode X: plane 1 and plane 2 behind the same address, each pixel with its own
        // writer; the later store, to plane 2, is not plane 1's.
        PixelCase{"pc_pixel_modex", "5 A",
                  {"Pixel 0005,000A (5,10) de l'image 320 x 200 : couleur 33, DAC 00 3F 2F (00 FF BE)",
                   "Memoire video : plan 1 en 0321 : octet A0321 (A000:0321)",
                   "Ecritures de A0321 (A000:0321), plan 1 suivies depuis le debut : la machine est rejouee",
                   "Ecritures de la couleur 33 du DAC suivies depuis le debut : la machine est rejouee",
                   "Dernieres ecritures de A0321 (A000:0321), plan 1 :",
                   "  instruction 19, trame 0 : 00 -> 33 par 0190:0126 26C60533  MOV BYTE [ES:DI],33",
                   "Aucune ecriture de la couleur 33 du DAC depuis qu'elle est suivie"}},
        PixelCase{"pc_pixel_modex", "6 A",
                  {"Memoire video : plan 2 en 0321 : octet A0321 (A000:0321)",
                   "Ecritures de A0321 (A000:0321), plan 2 suivies depuis le debut : la machine est rejouee",
                   "Ecritures de la couleur 44 du DAC suivies depuis le debut : la machine est rejouee",
                   "Dernieres ecritures de A0321 (A000:0321), plan 2 :",
                   "  instruction 22, trame 0 : 33 -> 44 par 0190:012E 26C60544  MOV BYTE [ES:DI],44"}},
        // Text mode 3: a dot of the cell at column 5, row 2 (9 x 16 dots a cell), in the
        // background's colour 1; the character and the attribute from one word store.
        PixelCase{"pc_pixel_text", "31 28",
                  {"Pixel 0031,0028 (49,40) de l'image 720 x 400 : couleur 01, DAC 00 00 2A (00 00 AA)",
                   "Memoire video : caractere (plan 0) et attribut (plan 1) en 00A5 : octets B814A (B800:014A) et "
                   "B814B (B800:014B)",
                   "Ecritures de B814A (B800:014A) suivies depuis le debut : la machine est rejouee",
                   "Ecritures de B814B (B800:014B) suivies depuis le debut : la machine est rejouee",
                   "Ecritures de la couleur 01 du DAC suivies depuis le debut : la machine est rejouee",
                   "Dernieres ecritures de B814A (B800:014A) :",
                   "  instruction 8, trame 0 : 00 -> 5A par 0190:010D 26C7055A1E MOV WORD [ES:DI],1E5A",
                   "Dernieres ecritures de B814B (B800:014B) :",
                   "  instruction 8, trame 0 : 00 -> 1E par 0190:010D 26C7055A1E MOV WORD [ES:DI],1E5A"}},
        // A pixel the BIOS drew (INT 10h AH=0Ch, colour 1 at (10, 20) in mode 12h): the
        // planes behind the byte changed, the service's ROM stub their writer. The mode
        // set before it cleared the planes, which held nothing yet.
        PixelCase{"pc_mode_12", "0A 14",
                  {"Pixel 000A,0014 (10,20) de l'image 640 x 480 : couleur 01, DAC 00 00 2A (00 00 AA)",
                   "Memoire video : bit 5 des plans 0 1 2 3 en 0641 : octet A0641 (A000:0641)",
                   "Ecritures de A0641 (A000:0641) suivies depuis le debut : la machine est rejouee",
                   "Ecritures de la couleur 01 du DAC suivies depuis le debut : la machine est rejouee",
                   "Dernieres ecritures de A0641 (A000:0641) :",
                   "  instruction 55, trame 0 : 00 -> 20 par F000:0040 0FFF10    BIOS INT 10"},
                  "r\n0123\n"}));

// Without -x the picture is the subset's mode 13h screen, and the writes are known from
// the first report on: the STOSW's, after the "c" that runs it.
TEST(PixelReportSubset, FollowsTheByteFromTheFirstReportOn)
{
    const std::string out = guest_session_transcript("pixel_subset", {}, "px\nA0 64\nc\n20\npx\nA0 64\nq\n");
    EXPECT_NE(out.find("Pixel 00A0,0064 (160,100) de l'image 320 x 200 : couleur 00, DAC 00 00 00 (00 00 00)\n"
                       "Memoire video : octet A7DA0 (A000:7DA0)\n"
                       "Ecritures de A7DA0 (A000:7DA0) suivies a partir de maintenant\n"
                       "Ecritures de la couleur 00 du DAC suivies a partir de maintenant\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Pixel 00A0,0064 (160,100) de l'image 320 x 200 : couleur 2A, DAC 3F 20 10 (FF 82 41)\n"
                       "Memoire video : octet A7DA0 (A000:7DA0)\n"
                       "Dernieres ecritures de A7DA0 (A000:7DA0) :\n"
                       "  instruction 17 : 00 -> 2A par 1586:0120 AB        STOSW\n"
                       "Ecritures de la couleur 2A du DAC suivies a partir de maintenant\n"),
              std::string::npos)
        << out;
}

// Under host time (no -c) the recorded history is run again too: the first report has
// the pixel's first store and DAC writes. The guest is then sent back to its DAC writes
// and its store ("j 0105"), and the second report adds them.
TEST(PixelReportHostTime, NamesThePastWritesThenTheLaterOnes)
{
    const std::string out = guest_session_transcript("pc_pixel_13", {"-x"}, "c\n100\npx\nA0 64\nj\n0105\nc\n20\npx\nA0 64\nq\n");
    EXPECT_NE(out.find("Ecritures de A7DA0 (A000:7DA0) suivies depuis le debut : la machine est rejouee\n"
                       "Ecritures de la couleur 2A du DAC suivies depuis le debut : la machine est rejouee\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" : 00 -> 2A par 0190:011D 26C6052A  MOV BYTE [ES:DI],2A\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" : vert 1F -> 20 par 0190:0111 EE        OUT DX,AL\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" : 2A -> 2A par 0190:011D 26C6052A  MOV BYTE [ES:DI],2A\n"
                       "Dernieres ecritures de la couleur 2A du DAC :\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" : rouge 3F -> 3F par 0190:010E EE        OUT DX,AL\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" : bleu 10 -> 10 par 0190:0114 EE        OUT DX,AL\n"), std::string::npos) << out;
}

// Following the pixel's byte and DAC entry leaves the run as it was: the engine leaves
// after each of their writes and goes on, to the same registers after the same count.
TEST(PixelReport, FollowingThePixelLeavesTheRunAsItWas)
{
    const std::string rerun = "j\n0105\nc\n20\nq\n";
    const std::string plain = guest_session_transcript("pc_pixel_13", {"-x", "-c", "1000"}, "c\n100\n" + rerun);
    const std::string followed = guest_session_transcript("pc_pixel_13", {"-x", "-c", "1000"}, "c\n100\npx\nA0 64\n" + rerun);
    ASSERT_NE(followed.find("Dernieres ecritures de la couleur 2A du DAC :\n"), std::string::npos) << followed;
    const auto registers = [](const std::string& out) { return out.substr(out.rfind("EAX=")); };
    EXPECT_EQ(registers(followed), registers(plain));
}

TEST(PixelReport, APointOutsideThePictureOrUnreadableIsSaid)
{
    const std::string out = guest_session_transcript("pc_pixel_13", {"-x", "-c", "1000"}, "c\n100\npx\n140 0\npx\nzz\nq\n");
    EXPECT_NE(out.find("Pixel 0140,0000 hors de l'image\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Pixel illisible\n"), std::string::npos) << out;
}

}  // namespace
