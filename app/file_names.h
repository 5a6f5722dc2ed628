// Guest file names on a case-sensitive host with "/" as the separator: the dot rules look
// at the last component of the path only, so "./intro.com" keeps its folder and its name.
#pragma once

#include <string>
#include <string_view>

// The name with ".com" appended when its last component has no dot.
std::string with_default_extension(std::string_view name);

// The name cut at the first dot of its last component and given extension (".bmp",
// ".zmb"); a last component without a dot gets the extension appended.
std::string with_extension(std::string_view name, std::string_view extension);
