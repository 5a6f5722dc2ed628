/*
 * Writes to a temporary file, then renames it over the target, so the old content stays until the
 * new one is complete.
 */
#include "host/file_replace.h"

std::string temporary_path_for(const std::string& path) { return path + ".zembo-tmp"; }

void replace_file(const std::string& path, const std::function<void(std::FILE*)>& write_contents)
{
    const std::string temporary = temporary_path_for(path);
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return;
    write_contents(file);
    const bool written = std::ferror(file) == 0;
    // Buffered data may reach the disk only at fclose, so its result counts as much as ferror's.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0)
        std::remove(temporary.c_str());
}
