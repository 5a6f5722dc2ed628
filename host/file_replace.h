// Writing a file so that a failure never destroys the one it replaces.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// The temporary file beside path that replace_file writes first.
std::string temporary_path_for(const std::string& path);

// Opens the temporary file; when that fails, returns without calling write_contents.
// Otherwise write_contents fills it, and only a complete write is renamed over path; an
// incomplete one is removed. Reports nothing.
void replace_file(const std::string& path, const std::function<void(std::FILE*)>& write_contents);
