// Opening a file the program reads (the guest, a snapshot) only when it is a regular file:
// a FIFO, a device or a directory is named for what it is, and opening never blocks.
#pragma once

#include <cstdio>
#include <string>

enum class FileCheck { regular, missing, unreadable, directory, not_regular };

struct OpenedFile {
    std::FILE* file = nullptr;  // open for reading when check is regular; the caller closes it
    FileCheck check = FileCheck::missing;
};

OpenedFile open_regular_file(const std::string& path);

// "un repertoire", "un tube ou un peripherique", ... for a message about path.
const char* file_kind_text(FileCheck check);
