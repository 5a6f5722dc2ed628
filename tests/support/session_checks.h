// Checks shared by the end-to-end tests: transcripts against golden text and the lines
// of "debug.txt".
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "debugger/disasm/disasm_tables.h"
#include "tests/support/zembo_process.h"

// The session from the first prompt on, each listing cut to its current line. A run of
// the program that happens to last a second prints a benchmark report at the end; it
// depends on the machine's speed and is left out.
inline std::string transcript_from_first_prompt(const std::string& output)
{
    const std::size_t prompt = output.find("Zembo :->");
    std::string transcript = without_listing_tails(output.substr(prompt == std::string::npos ? 0 : prompt));
    const std::size_t report = transcript.find("Zembo Benchmark\n");
    if (report != std::string::npos)
        transcript.erase(report);
    return transcript;
}

// A session of guest with options, in folder (where the guest is copied), the console's
// input after the start's Enter; the program is expected to end with status 0.
inline ProcessRun run_guest_session(const ScratchFolder& folder, const std::string& guest,
                                    const std::vector<std::string>& options, const std::string& input)
{
    copy_guest(folder, guest);
    std::vector<std::string> arguments = {guest};
    arguments.insert(arguments.end(), options.begin(), options.end());
    ProcessRun run = run_zembo(folder, arguments, "\n" + input);
    EXPECT_EQ(run.exit_status, 0);
    return run;
}

// The same in a folder of its own, from the first prompt on.
inline std::string guest_session_transcript(const std::string& guest, const std::vector<std::string>& options,
                                            const std::string& input)
{
    const ScratchFolder folder;
    return transcript_from_first_prompt(run_guest_session(folder, guest, options, input).output);
}

// How many times part occurs in text, overlapping ones included.
inline std::size_t occurrences_of(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// "debug.txt" holds 256 lines "k (name) = count"; counts not listed must be 0. The names
// are the subset's templates, unless the run was made with -x (other names, checked by
// the disassembler's tests): then only the numbers are compared.
inline void expect_statistics(const std::filesystem::path& file, const std::map<int, unsigned>& counts,
                              bool subset_names = true)
{
    const std::vector<std::string> lines = file_lines(file);
    ASSERT_EQ(lines.size(), 256u);
    for (int k = 0; k < 256; ++k) {
        const auto listed = counts.find(k);
        const unsigned count = listed == counts.end() ? 0 : listed->second;
        const std::string& line = lines[static_cast<std::size_t>(k)];
        if (subset_names) {
            EXPECT_EQ(line, std::to_string(k) + " (" + opcode_templates[k] + ") = " + std::to_string(count));
        } else {
            EXPECT_EQ(line.substr(0, line.find(' ')), std::to_string(k));
            EXPECT_EQ(line.substr(line.rfind(" = ") + 3), std::to_string(count)) << line;
        }
    }
}
