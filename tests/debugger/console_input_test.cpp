// Console input through a pipe: whole lines, and "%04X" / "%02X" reads that skip white
// space and line ends, take at most four or two digits and leave the rest unread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "debugger/console_input.h"
#include "host/backend.h"
#include "tests/support/piped_console.h"

namespace {

// One step: "line", "word", "discard", "colon", "hex4" or "hex2"; expected: the line or
// word read, the number in upper-case hex, "none" for not a number, "end" for the end of
// input, "taken" or "left" for a colon.
struct Step {
    const char* action;
    const char* expected;
};

struct InputCase {
    const char* input;
    std::vector<Step> steps;
};

const InputCase input_cases[] = {
    {"12345\nrest\n", {{"hex4", "1234"}, {"discard", ""}, {"line", "rest"}, {"line", "end"}}},
    {"  \n\n\t 1a\n", {{"hex4", "1A"}, {"line", ""}, {"line", "end"}}},
    {"zz\nnext\n", {{"hex4", "none"}, {"discard", ""}, {"line", "next"}}},
    {"zz\n", {{"hex4", "none"}, {"hex2", "none"}, {"line", "zz"}}},
    {"0100 90\n", {{"hex4", "100"}, {"hex2", "90"}, {"line", ""}}},
    {"abc\n", {{"hex2", "AB"}, {"line", "c"}}},
    {"FFFF8\n", {{"hex4", "FFFF"}, {"line", "8"}}},
    {"", {{"hex4", "end"}, {"line", "end"}}},
    {"   \n  ", {{"hex2", "end"}}},
    {"x", {{"line", "x"}, {"line", "end"}}},
    {"a very long line that overruns sixteen bytes\nq\n",
     {{"line", "a very long line that overruns sixteen bytes"}, {"line", "q"}}},
    {"7\n", {{"hex4", "7"}, {"discard", ""}, {"discard", ""}, {"line", "end"}}},
    {"  \n\t AX 1234\n", {{"word", "AX"}, {"hex4", "1234"}, {"line", ""}}},
    {"ip\nnext\n", {{"word", "ip"}, {"line", ""}, {"word", "next"}, {"word", "end"}}},
    {" \n", {{"word", "end"}}},
    {":5 :\n", {{"colon", "taken"}, {"colon", "left"}, {"hex2", "5"}, {"colon", "left"}, {"line", " :"}}},
};

std::string run_step(const Step& step)
{
    const std::string action = step.action;
    if (action == "line") {
        std::string line;
        return read_console_line(line) ? line : "end";
    }
    if (action == "word") {
        std::string word;
        return read_console_word(word) ? word : "end";
    }
    if (action == "colon")
        return take_char_if(':') ? "taken" : "left";
    if (action == "discard") {
        discard_rest_of_line();
        return "";
    }
    std::uint32_t value = 0xBEEF;
    switch (read_hex_number(action == "hex4" ? 4 : 2, value)) {
    case NumberRead::number: {
        char text[16];
        std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
        return text;
    }
    case NumberRead::not_a_number:
        EXPECT_EQ(value, 0xBEEFu) << "an unreadable number keeps the destination";
        return "none";
    case NumberRead::end_of_input:
        return "end";
    }
    return "?";
}

TEST(ConsoleInput, ReadsLinesAndNumbersAsTheConsoleDoes)
{
    for (const InputCase& c : input_cases) {
        const PipedConsole console(c.input);
        for (const Step& step : c.steps)
            EXPECT_EQ(run_step(step), step.expected) << "input \"" << c.input << "\", " << step.action;
    }
}

}  // namespace

namespace {

// A backend whose window was clicked: the click is there to take once.
struct ClickedBackend final : Backend {
    std::optional<PicturePoint> click;
    int polls = 0;
    const char* name() const override { return "clicked"; }
    void poll_events() override { ++polls; }
    void wait_events(int) override {}
    std::optional<PicturePoint> take_picture_click() override { return std::exchange(click, std::nullopt); }
};

// An input that stays open with nothing in it, as a terminal at the prompt.
struct OpenPipe {
    int ends[2] = {-1, -1};
    OpenPipe()
    {
        if (::pipe(ends) != 0)
            std::abort();
        set_console_input(ends[0]);
    }
    ~OpenPipe()
    {
        set_console_input(STDIN_FILENO);
        ::close(ends[0]);
        ::close(ends[1]);
    }
    OpenPipe(const OpenPipe&) = delete;
    OpenPipe& operator=(const OpenPipe&) = delete;
};

// While the prompt waits, the window's events are polled; a click ends the wait as an
// empty line, with the click kept for the console.
TEST(ConsoleInput, AClickAtThePromptEndsTheWaitWithAnEmptyLine)
{
    ClickedBackend backend;
    backend.click = PicturePoint{160, 100};
    set_host_backend(&backend);
    {
        OpenPipe input;
        take_picture_clicks(true);
        std::string line = "before";
        EXPECT_TRUE(read_console_line(line));
        EXPECT_EQ(line, "");
        EXPECT_EQ(take_prompt_click(), (PicturePoint{160, 100}));
        EXPECT_EQ(take_prompt_click(), std::nullopt);
        take_picture_clicks(false);
    }
    set_host_backend(nullptr);
    EXPECT_GE(backend.polls, 1);
}

// A click once a line has begun is not the prompt's: it is dropped, and the line is
// read whole.
TEST(ConsoleInput, AClickInTheMiddleOfALineIsDropped)
{
    ClickedBackend backend;
    set_host_backend(&backend);
    {
        OpenPipe input;
        take_picture_clicks(true);
        ASSERT_EQ(::write(input.ends[1], "qu", 2), 2);
        backend.click = PicturePoint{1, 2};
        std::thread typist([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_EQ(::write(input.ends[1], "i\n", 2), 2);
        });
        std::string line;
        EXPECT_TRUE(read_console_line(line));
        typist.join();
        EXPECT_EQ(line, "qui");
        EXPECT_EQ(take_prompt_click(), std::nullopt);
        EXPECT_EQ(backend.click, std::nullopt) << "taken from the window and dropped";
        take_picture_clicks(false);
    }
    set_host_backend(nullptr);
}

}  // namespace
