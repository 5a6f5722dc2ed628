/*
 * Finds the first dot after the last slash, then appends or cuts there.
 */
#include "app/file_names.h"

namespace {

// Where the last component begins: just after the last "/", or at 0.
std::size_t last_component_start(std::string_view name)
{
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

std::size_t first_dot_of_last_component(std::string_view name)
{
    // Searching from the component's start keeps the dots of folder names out.
    return name.find('.', last_component_start(name));
}

}  // namespace

std::string with_default_extension(std::string_view name)
{
    std::string result(name);
    if (first_dot_of_last_component(name) == std::string_view::npos)
        result += ".com";
    return result;
}

std::string with_extension(std::string_view name, std::string_view extension)
{
    // "a.b/intro.v2.com" with ".bmp" gives "a.b/intro.bmp"; without a dot, npos makes substr keep
    // the whole name.
    std::string result(name.substr(0, first_dot_of_last_component(name)));
    result += extension;
    return result;
}
