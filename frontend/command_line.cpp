#include "frontend/command_line.h"

#include "frontend/file_names.h"

namespace {

std::string lower_cased(std::string text)
{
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
    return argument[0] == '/' && argument.find('/', 1) == std::string::npos;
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
    line.show_usage = arguments.size() < 2;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (!is_option(arguments[i])) {
            line.file_name = arguments[i];
            continue;
        }
        const std::string word = lower_cased(arguments[i].substr(1));
        if (word == "j" || word == "joy") {
            line.no_joystick = true;
        } else if (word == "v" || word == "vsync") {
            line.vsync_requested = true;
        } else if (word == "x" || word == "extended") {
            line.extended = true;
        } else if (word == "h" || word == "help") {
            line.show_usage = true;
        } else if (word == "f" || word == "frameskip") {
            // The next argument is the value, whatever it looks like; with none, the
            // frame skip stays as it was.
            if (i + 1 < arguments.size())
                line.frame_skip = static_cast<std::uint8_t>(decimal_value(arguments[++i]) - 1);
        }
    }
    line.file_name = with_default_extension(line.file_name);
    return line;
}
