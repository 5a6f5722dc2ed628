/*
 * Opens a file for reading only after checking its kind, and turns each failure into a FileCheck
 * that can be worded for the user. The kind is checked by name before opening and again on the
 * open descriptor.
 */
#include "host/regular_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

OpenedFile open_regular_file(const std::string& path)
{
    struct stat status {};
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (::stat(path.c_str(), &status) != 0)
        return {nullptr, errno == EACCES ? FileCheck::unreadable : FileCheck::missing};
    if (S_ISDIR(status.st_mode))
        return {nullptr, FileCheck::directory};
    if (!S_ISREG(status.st_mode))
        return {nullptr, FileCheck::not_regular};
    // O_NONBLOCK: should the name become a FIFO after the check, the open still returns.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {nullptr, errno == ENOENT ? FileCheck::missing : FileCheck::unreadable};
    // The name may have come to mean something else since stat; fstat examines what was really
    // opened.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return {nullptr, FileCheck::not_regular};
    }
    // On success the stream owns the descriptor and fclose closes both; on failure it is still
    // ours to close.
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        return {nullptr, FileCheck::unreadable};
    }
    return {file, FileCheck::regular};
}

const char* file_kind_text(FileCheck check)
{
    switch (check) {
    case FileCheck::regular: return "un fichier";
    case FileCheck::missing: return "absent";
    case FileCheck::unreadable: return "illisible";
    case FileCheck::directory: return "un repertoire";
    case FileCheck::not_regular: return "un tube, un peripherique ou une socket";
    }
    // Reached only by a value outside the enumeration.
    return "";
}
