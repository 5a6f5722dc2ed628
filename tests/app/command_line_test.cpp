// The command line: options after lower-casing, file names as typed, the default
// extension and the frameskip value.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

// Runs parse_command_line on argument lists and compares the fields of the CommandLine it returns
// with the expected ones. Tables hold the cases that differ only in their data, and single tests
// cover the messages and the options whose effects need several fields to show. Each list starts
// with the program path, as argv does, so the parser's real input begins at the second element.
// Refused values show up in the error text, while ignored arguments show up in the warnings and
// leave the error empty.
struct CommandLineCase {
    std::vector<std::string> arguments;
    bool show_usage;
    std::string file_name;
    bool no_joystick;
    bool vsync_requested;
    // The stored value is the typed number minus one, kept to eight bits: 3 gives 2, 0 gives 255
    // and -2 gives 253. It is empty when the option is absent or is the last argument, with no
    // value after it.
    std::optional<int> frame_skip;
};

// Options must match a whole known spelling, so -jo and --joy leave no_joystick false. The
// argument after -f is consumed even when it looks like an option: in "-f -j" the text -j reads as
// 0, which becomes 255, and the joystick setting is untouched. The usage is shown for a list with
// no arguments and for -h or /HELP, but not for -? or /?.
const CommandLineCase command_line_cases[] = {
    {{"ZEMBO"}, true, ".com", false, false, std::nullopt},
    {{"zembo", "-h", "intro"}, true, "intro.com", false, false, std::nullopt},
    {{"zembo", "intro", "/HELP"}, true, "intro.com", false, false, std::nullopt},
    {{"zembo", "-?"}, false, ".com", false, false, std::nullopt},
    {{"zembo", "/?"}, false, ".com", false, false, std::nullopt},
    {{"zembo", "/F", "3", "intro"}, false, "intro.com", false, false, 2},
    {{"zembo", "intro", "-f", "0"}, false, "intro.com", false, false, 255},
    {{"zembo", "intro", "-frameskip", "1"}, false, "intro.com", false, false, 0},
    {{"zembo", "intro", "-f", "-j"}, false, "intro.com", false, false, 255},
    {{"zembo", "intro", "-f", "  +7x"}, false, "intro.com", false, false, 6},
    {{"zembo", "intro", "-f", "-2"}, false, "intro.com", false, false, 253},
    {{"zembo", "intro", "-f"}, false, "intro.com", false, false, std::nullopt},
    {{"zembo", "-JOY", "intro"}, false, "intro.com", true, false, std::nullopt},
    {{"zembo", "/j", "-vsync", "intro"}, false, "intro.com", true, true, std::nullopt},
    {{"zembo", "-jo", "--joy", "-V", "intro"}, false, "intro.com", false, true, std::nullopt},
    {{"zembo", "INTRO.COM"}, false, "INTRO.COM", false, false, std::nullopt},
    {{"zembo", "demo.bin"}, false, "demo.bin", false, false, std::nullopt},
    {{"zembo", "first.com", "second"}, false, "second.com", false, false, std::nullopt},
    {{"zembo", "../demos/intro"}, false, "../demos/intro.com", false, false, std::nullopt},
    {{"zembo", "demo.old/intro"}, false, "demo.old/intro.com", false, false, std::nullopt},
    {{"zembo", "/home/user/Intro"}, false, "/home/user/Intro.com", false, false, std::nullopt},
    {{"zembo", "-j"}, false, ".com", true, false, std::nullopt},
};

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, ParsesAsSpecified)
{
    const CommandLineCase& c = GetParam();
    const CommandLine line = parse_command_line(c.arguments);
    EXPECT_EQ(line.show_usage, c.show_usage);
    EXPECT_EQ(line.file_name, c.file_name);
    EXPECT_EQ(line.no_joystick, c.no_joystick);
    EXPECT_EQ(line.vsync_requested, c.vsync_requested);
    // A mismatch has to end the test here, since the comparison below dereferences the parsed
    // value after checking only the expected one.
    ASSERT_EQ(line.frame_skip.has_value(), c.frame_skip.has_value());
    if (c.frame_skip) {
        EXPECT_EQ(*line.frame_skip, *c.frame_skip);
    }
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTest, testing::ValuesIn(command_line_cases));

TEST(CommandLine, ProgramPathIsLowerCasedForTheUsageText)
{
    // The directory part is lowered too, whereas the guest names in the table above keep their
    // case.
    EXPECT_EQ(parse_command_line({"Build/ZEMBO"}).program_path, "build/zembo");
}

struct CountCase {
    std::vector<std::string> arguments;
    // Empty both when the option is absent and when its value is refused; the refused flag tells
    // the two apart.
    std::optional<std::uint32_t> cycles;
    std::optional<std::uint64_t> batch;
    bool refused;
};

// The rows sit on both sides of the limits: cycles go up to 4294967295, the largest 32-bit value,
// and the batch up to 9223372036854775807, which is 2^63 - 1 although the field is unsigned.
// Unlike the frameskip value, a count may not carry a plus sign, and a missing value is an error.
const CountCase count_cases[] = {
    {{"zembo", "intro", "-c", "1000"}, 1000, std::nullopt, false},
    {{"zembo", "-CYCLES", "4294967295", "intro"}, 4294967295u, std::nullopt, false},
    {{"zembo", "intro", "/b", "1", "-c", "7"}, 7, 1, false},
    {{"zembo", "intro", "-batch", "9223372036854775807"}, std::nullopt, 9223372036854775807u, false},
    {{"zembo", "intro", "-c", "0"}, std::nullopt, std::nullopt, true},
    {{"zembo", "intro", "-c", "+5"}, std::nullopt, std::nullopt, true},
    {{"zembo", "intro", "-c", "4294967296"}, std::nullopt, std::nullopt, true},
    {{"zembo", "intro", "-b", "9223372036854775808"}, std::nullopt, std::nullopt, true},
    {{"zembo", "intro", "-b", "-j"}, std::nullopt, std::nullopt, true},  // -j is taken as the value
    {{"zembo", "intro", "-b"}, std::nullopt, std::nullopt, true},
};

TEST(CommandLine, CyclesAndBatchTakeWholeCounts)
{
    for (const CountCase& c : count_cases) {
        const CommandLine line = parse_command_line(c.arguments);
        // The failure message reads the third argument, so each row needs at least three elements.
        EXPECT_EQ(line.cycles_per_ms, c.cycles) << c.arguments[2];
        EXPECT_EQ(line.batch_instructions, c.batch) << c.arguments[2];
        EXPECT_EQ(!line.error.empty(), c.refused) << line.error;
        // This also covers the row where -j follows -b: once taken as a value and refused, it is
        // not read again as an option.
        EXPECT_FALSE(line.no_joystick);
        EXPECT_EQ(line.file_name, "intro.com");
    }
}

struct DecimalCase {
    const char* text;
    int value;
};

// Leading spaces and one sign are accepted, and reading stops at the first character that is not a
// digit, so 7x9 gives 7. Text that does not start with a number gives 0 and no error.
const DecimalCase decimal_cases[] = {
    {"3", 3}, {"  42", 42}, {"+5", 5}, {"-12", -12}, {"7x9", 7}, {"", 0}, {"-j", 0}, {"x1", 0},
};

TEST(CommandLine, DecimalValueReadsLikeAtoi)
{
    for (const DecimalCase& c : decimal_cases)
        EXPECT_EQ(decimal_value(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace

namespace {

// What the parse ignores it says, one message each; the run goes on with the rest.
TEST(CommandLine, IgnoredArgumentsAreReported)
{
    const CommandLine line = parse_command_line({"zembo", "first.com", "-zz", "second", "/j"});
    EXPECT_EQ(line.file_name, "second.com");
    EXPECT_TRUE(line.no_joystick);
    EXPECT_TRUE(line.error.empty());
    // The comparison fixes the order too: the unknown option comes first although first.com was
    // typed before it. Both program names appear as typed, without the .com that file_name
    // receives.
    EXPECT_EQ(line.warnings, (std::vector<std::string>{
                                 "Zembo : option inconnue ignoree : -zz",
                                 "Zembo : nom de programme ignore : first.com (seul le dernier, second, est execute)",
                             }));
    // The 5 belongs to -b. Were it taken as a program name, it would replace intro and cause a
    // warning.
    EXPECT_TRUE(parse_command_line({"zembo", "intro", "-x", "-b", "5"}).warnings.empty());
}

// -l takes the next argument as the listing's name, as typed (even one that looks like an
// option); -m asks for the byte map, -rw for the runaway detector.
TEST(CommandLine, ListingAndByteMap)
{
    const CommandLine named = parse_command_line({"zembo", "intro", "-L", "Src/Intro.LST", "/map", "/RW"});
    EXPECT_EQ(named.listing_file, "Src/Intro.LST");
    EXPECT_TRUE(named.byte_map);
    EXPECT_TRUE(named.runaway);
    EXPECT_TRUE(parse_command_line({"zembo", "intro", "-runaway"}).runaway);
    EXPECT_EQ(named.file_name, "intro.com");
    const CommandLine odd = parse_command_line({"zembo", "-listing", "-x", "intro"});
    EXPECT_EQ(odd.listing_file, "-x");
    // The -x was used up as the listing's name, so it must not switch on the PC as well.
    EXPECT_FALSE(odd.pc);
    const CommandLine none = parse_command_line({"zembo", "intro", "-l"});
    EXPECT_EQ(none.listing_file, "");
    EXPECT_FALSE(none.byte_map);
    EXPECT_FALSE(none.runaway);
}

}  // namespace

namespace {

// -hm sets the memory going back in time may use, in megabytes; a value it cannot take is
// an error like -c's and -b's.
TEST(CommandLine, HistoryMemory)
{
    EXPECT_EQ(parse_command_line({"zembo", "intro", "-x", "-c", "20", "-hm", "512"}).history_mb, 512u);
    EXPECT_FALSE(parse_command_line({"zembo", "intro"}).history_mb.has_value());
    const CommandLine bad = parse_command_line({"zembo", "intro", "/history", "0"});
    // The message names the option in the form that was used, /history and not -hm, and quotes the
    // refused text. Zero lies just below the range it states.
    EXPECT_EQ(bad.error, "ERREUR : /history attend un nombre entier de 1 a 65536, pas \"0\"");
}

}  // namespace
