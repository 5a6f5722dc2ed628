/*
 * Turns the argument list into a CommandLine in one pass from left to right. An argument is either
 * a guest file name or an option word, and an option with a value advances the shared index, so
 * that the value is not looked at again as an argument. A refused count goes to error, while
 * unknown options and superseded file names only add warnings; in both cases the pass runs on to
 * the end.
 */
#include "app/command_line.h"

#include "app/file_names.h"

#include <cstdint>

namespace {

std::string lower_cased(std::string text)
{
    // Only A to Z change; the bytes of accented letters pass through, whatever the locale.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 0x20);
    return text;
}

// "-" always starts an option. "/" does too, except in an absolute path: a "/" further on
// means a file name such as "/home/user/intro.com", which an option word never holds.
bool is_option(const std::string& argument)
{
    if (argument.empty())
        return false;
    if (argument[0] == '-')
        return true;
    // "/b" and "/intro.com" count as options; "/home/intro.com" has a second slash and is a file
    // name.
    return argument[0] == '/' && argument.find('/', 1) == std::string::npos;
}

// The value of -c or -b: a whole number from 1 to largest, digits only.
std::optional<std::uint64_t> count_value(const std::string& text, std::uint64_t largest)
{
    // Nineteen digits at most keep the value below 10^19, which fits in 64 unsigned bits, so the
    // loop cannot overflow and the range test after it sees the true number. Leading zeros count
    // towards the nineteen.
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value == 0 || value > largest)
        return std::nullopt;
    return value;
}

// Takes the argument after option i as its count; the message names the option as typed.
std::optional<std::uint64_t> take_count(const std::vector<std::string>& arguments, std::size_t& i,
                                        std::uint64_t largest, std::string& error)
{
    const std::string& option = arguments[i];
    // The next argument is consumed even if it looks like an option: "-c -x" refuses "-x" as the
    // count and does not turn that option on.
    const std::string value = i + 1 < arguments.size() ? arguments[++i] : "";
    const std::optional<std::uint64_t> count = count_value(value, largest);
    // The first refused value keeps its message; later ones do not replace it.
    if (!count && error.empty())
        error = "ERREUR : " + option + " attend un nombre entier de 1 a " + std::to_string(largest) +
                (value.empty() ? " (rien n'a ete donne)" : ", pas \"" + value + "\"");
    return count;
}

}  // namespace

std::int32_t decimal_value(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Unsigned arithmetic makes an overlong number wrap in a defined way: 4294967297 gives 1.
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

CommandLine parse_command_line(const std::vector<std::string>& arguments)
{
    CommandLine line;
    if (!arguments.empty())
        line.program_path = lower_cased(arguments[0]);
    // True with the program path alone or with no arguments; -h can set it later, and nothing in
    // the loop clears it.
    line.show_usage = arguments.size() < 2;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (!is_option(arguments[i])) {
            if (!line.file_name.empty())
                line.warnings.push_back("Zembo : nom de programme ignore : " + line.file_name + " (seul le dernier, " +
                                        arguments[i] + ", est execute)");
            line.file_name = arguments[i];
            continue;
        }
        const std::string word = lower_cased(arguments[i].substr(1));
        if (word == "j" || word == "joy") {
            line.no_joystick = true;
        } else if (word == "v" || word == "vsync") {
            line.vsync_requested = true;
        } else if (word == "x" || word == "extended") {
            line.pc = true;
        } else if (word == "c" || word == "cycles") {
            if (const auto n = take_count(arguments, i, UINT32_MAX, line.error))
                line.cycles_per_ms = static_cast<std::uint32_t>(*n);
        } else if (word == "hm" || word == "history") {
            if (const auto n = take_count(arguments, i, LARGEST_HISTORY_MB, line.error))
                line.history_mb = static_cast<std::uint32_t>(*n);
        } else if (word == "b" || word == "batch") {
            // Assigned directly, so a refused value also clears an earlier count, whereas -c and
            // -hm keep theirs.
            line.batch_instructions = take_count(arguments, i, INT64_MAX, line.error);
        } else if (word == "s" || word == "silence") {
            line.silence = true;
        } else if (word == "sf" || word == "soundfont") {
            if (i + 1 < arguments.size())
                line.soundfont = arguments[++i];
        } else if (word == "m" || word == "map") {
            line.byte_map = true;
        } else if (word == "rw" || word == "runaway") {
            line.runaway = true;
        } else if (word == "l" || word == "listing") {
            if (i + 1 < arguments.size())
                line.listing_file = arguments[++i];
        } else if (word == "h" || word == "help") {
            line.show_usage = true;
        } else if (word == "f" || word == "frameskip") {
            // The next argument is the value, whatever it looks like; with none, the
            // frame skip stays as it was.
            if (i + 1 < arguments.size())
                line.frame_skip = static_cast<std::uint8_t>(decimal_value(arguments[++i]) - 1);
        } else {
            line.warnings.push_back("Zembo : option inconnue ignoree : " + arguments[i]);
        }
    }
    // Done after the loop, so that the warnings quote names as typed. With no name given the
    // result is ".com", not an empty string.
    line.file_name = with_default_extension(line.file_name);
    return line;
}
