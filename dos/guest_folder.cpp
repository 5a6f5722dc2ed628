/*
 * Resolves a name in guest memory to an entry of the host folder. guest_name copies the text,
 * named_file parses it and looks for an entry with the same packed form, and existing_file goes on
 * to require a regular file. The folder is listed afresh for each lookup, so changes on the host
 * show up at the next call.
 */
#include "dos/guest_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "devices/guest_bytes.h"
#include "dos/pc_services.h"

// The extern declaration in the header gives this const external linkage; without it the name
// would be local to this file.
const int GUEST_OPEN_FLAGS = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

namespace {

constexpr std::size_t LONGEST_NAME = 128;  // DOS's ASCIIZ paths, with the NUL

// Several host names can share one packed form, such as "A.COM" and "a.com". The first in the
// sorted list wins, here "A.COM", whatever order the host lists them in.
std::optional<std::string> host_name_of(int folder, const PackedName& name)
{
    for (const FolderEntry& entry : folder_entries(folder))
        if (entry.packed == name)
            return entry.host;
    return std::nullopt;
}

}  // namespace

std::uint32_t guest_address(std::uint16_t segment, std::uint16_t offset)
{
    return linear_address(segment, offset) & (GUEST_MEMORY_BYTES - 1);
}

std::string guest_name(const PcServices& pc, std::uint16_t segment, std::uint16_t offset)
{
    std::string name;
    // Takes up to 129 characters, past the 127 that parse_guest_name accepts, so a text without a
    // NUL is refused rather than shortened to a valid name. The offset wraps within the segment.
    for (std::size_t k = 0; k < LONGEST_NAME + 1; ++k) {
        const std::uint8_t c = pc.memory[guest_address(segment, static_cast<std::uint16_t>(offset + k))];
        if (c == 0)
            break;
        name += static_cast<char>(c);
    }
    return name;
}

ServiceOutcome fail(ServiceRegisters& regs, std::uint16_t error)
{
    regs.cf = true;
    regs.ax = error;
    return ServiceOutcome::done;
}

// AX is left alone, so a caller can set its result before or after this.
ServiceOutcome succeed(ServiceRegisters& regs)
{
    regs.cf = false;
    return ServiceOutcome::done;
}

std::vector<FolderEntry> folder_entries(int folder)
{
    std::vector<FolderEntry> entries;
    const int copy = folder >= 0 ? dup(folder) : -1;
    if (copy < 0)
        return entries;
    DIR* listing = fdopendir(copy);
    if (listing == nullptr) {
        // fdopendir owns the descriptor only when it succeeds; after that closedir closes the
        // copy, and the caller's folder stays open.
        close(copy);
        return entries;
    }
    // A duplicated descriptor shares its read position with the original, so without this a second
    // listing would start where the last one ended.
    rewinddir(listing);
    std::size_t read = 0;
    while (const dirent* entry = readdir(listing)) {
        if (++read > LARGEST_FOLDER)
            break;
        if (const std::optional<PackedName> packed = packed_host_name(entry->d_name))
            entries.push_back({entry->d_name, *packed});
    }
    closedir(listing);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.host < b.host; });
    return entries;
}

std::optional<struct stat> status_of(int folder, const std::string& host)
{
    struct stat status {};
    if (fstatat(folder, host.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return status;
}

bool read_only(const struct stat& status) { return (status.st_mode & S_IWUSR) == 0; }

Named named_file(PcServices& pc, std::uint16_t segment, std::uint16_t offset)
{
    const NameResult parsed = parse_guest_name(guest_name(pc, segment, offset), false);
    if (!parsed.name)
        return {std::nullopt, parsed.error, std::nullopt};
    if (pc.files.folder() < 0)
        return {std::nullopt, dos_error::PATH_NOT_FOUND, std::nullopt};
    // A name with error 0 but no host is valid and simply not in the folder.
    return {parsed.name, 0, host_name_of(pc.files.folder(), *parsed.name)};
}

ExistingFile existing_file(PcServices& pc, std::uint16_t segment, std::uint16_t offset)
{
    const Named file = named_file(pc, segment, offset);
    if (!file.name)
        return {{}, {}, file.error};
    if (!file.host)
        return {{}, {}, dos_error::FILE_NOT_FOUND};
    const std::optional<struct stat> status = status_of(pc.files.folder(), *file.host);
    // status_of does not follow links, so a symbolic link is refused here along with directories,
    // as is an entry removed since the listing.
    if (!status || !S_ISREG(status->st_mode))
        return {{}, {}, dos_error::ACCESS_DENIED};
    return {*file.host, *status, 0};
}

DosStamp dos_stamp(std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    // The year has 7 bits counted from 1980, hence the limit of 2107. For the time, 13:45:30 gives
    // 13 << 11 | 45 << 5 | 15 = 0x6DAF.
    const int year = std::clamp(local.tm_year + 1900, 1980, 2107);
    return {static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2),
            static_cast<std::uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday)};
}
