/*
 * Carries out the DOS calls that work on names in the guest's host folder rather than on open
 * handles. dos_directory_call picks the function by AH; those that take a name read it through a
 * guest pointer, act relative to pc.files.folder() and report through succeed or fail. A search
 * keeps its whole state in the guest's DTA: find_first writes the pattern and a zero count there
 * and then runs find_next, which reads them back on every call. A find_next therefore needs a DTA
 * that find_first has filled.
 */
#include "dos/dos_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "devices/guest_bytes.h"
#include "dos/guest_folder.h"
#include "dos/pc_services.h"

namespace {

using namespace dos_attribute;


// unlinkat asks for write permission on the folder, not on the file, so the read-only attribute
// has to be tested here or a protected file would be deleted. With flags 0 it does not remove
// directories.
ServiceOutcome delete_file(PcServices& pc, ServiceRegisters& regs)
{
    const ExistingFile file = existing_file(pc, regs.ds, regs.dx);
    if (file.error != 0)
        return fail(regs, file.error);
    if (read_only(file.status) || unlinkat(pc.files.folder(), file.host.c_str(), 0) != 0)
        return fail(regs, dos_error::ACCESS_DENIED);
    return succeed(regs);
}

// AL = 0 reads the attributes into CX and AL = 1 sets them. Of the bits in CX only READ_ONLY
// changes the file; VOLUME_LABEL and DIRECTORY are refused, and others are accepted without
// effect.
ServiceOutcome file_attributes(PcServices& pc, ServiceRegisters& regs)
{
    if (regs.al() > 1)
        return fail(regs, dos_error::INVALID_FUNCTION);
    const ExistingFile file = existing_file(pc, regs.ds, regs.dx);
    if (file.error != 0)
        return fail(regs, file.error);
    if (regs.al() == 0) {
        regs.cx = static_cast<std::uint16_t>(ARCHIVE | (read_only(file.status) ? READ_ONLY : 0));
        return succeed(regs);
    }
    if ((regs.cx & (VOLUME_LABEL | DIRECTORY)) != 0)
        return fail(regs, dos_error::ACCESS_DENIED);
    // Through an open descriptor of the regular file itself, never a link's target.
    const int descriptor = openat(pc.files.folder(), file.host.c_str(), O_RDONLY | GUEST_OPEN_FLAGS);
    struct stat opened {};
    if (descriptor < 0)
        return fail(regs, dos_error::ACCESS_DENIED);
    // When fstat fails or the file is not regular, fchmod is not called and the result is access
    // denied.
    const bool regular = fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode);
    // Read-only takes write permission from everybody, but clearing it gives it back to the owner
    // alone: 0644 becomes 0444, and 0444 becomes 0644.
    const mode_t mode = (regs.cx & READ_ONLY) != 0 ? (opened.st_mode & ~mode_t{0222}) : (opened.st_mode | S_IWUSR);
    const bool changed = regular && fchmod(descriptor, mode & 07777) == 0;
    close(descriptor);
    return changed ? succeed(regs) : fail(regs, dos_error::ACCESS_DENIED);
}

// AH = 44h on handles: the device information word DOS gives its devices and files.

// The DTA as a search keeps it: the drive, the pattern, the attributes asked for and
// how many matches were given, then what DOS reports of the file found.
namespace dta {
constexpr std::uint16_t DRIVE = 0x00, PATTERN = 0x01, ASKED = 0x0C, GIVEN = 0x0D;
constexpr std::uint16_t ATTRIBUTE = 0x15, TIME = 0x16, DATE = 0x18, SIZE = 0x1A, NAME = 0x1E;
}  // namespace dta

// The offset is cut to 16 bits, so a DTA near the end of its segment wraps to the segment's start:
// offset FFFFh plus 1 is byte 0.
std::uint32_t dta_byte(const PcServices& pc, std::uint16_t at)
{
    return guest_address(pc.process.dta_segment, static_cast<std::uint16_t>(pc.process.dta_offset + at));
}

void put_dta_word(PcServices& pc, std::uint16_t at, std::uint16_t value)
{
    pc.memory[dta_byte(pc, at)] = static_cast<std::uint8_t>(value);
    pc.memory[dta_byte(pc, at + 1)] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t dta_word(const PcServices& pc, std::uint16_t at)
{
    return static_cast<std::uint16_t>(pc.memory[dta_byte(pc, at)] | pc.memory[dta_byte(pc, at + 1)] << 8);
}

// Scans the folder from the start on each call and passes over the matches already given. With
// GIVEN at 2, the first two regular matches are skipped, the third is reported and GIVEN becomes
// 3.
ServiceOutcome find_next(PcServices& pc, ServiceRegisters& regs)
{
    if (pc.memory[dta_byte(pc, dta::DRIVE)] != DOS_CURRENT_DRIVE + 1 || pc.files.folder() < 0)
        return fail(regs, dos_error::NO_MORE_FILES);
    PackedName pattern;
    for (std::uint16_t k = 0; k < 11; ++k)
        pattern += static_cast<char>(pc.memory[dta_byte(pc, dta::PATTERN + k)]);
    const std::uint16_t given = dta_word(pc, dta::GIVEN);
    std::uint16_t seen = 0;
    for (const FolderEntry& entry : folder_entries(pc.files.folder())) {
        if (!name_matches(pattern, entry.packed))
            continue;
        const std::optional<struct stat> status = status_of(pc.files.folder(), entry.host);
        // The order of the tests matters: seen must count regular files only, as GIVEN does.
        if (!status || !S_ISREG(status->st_mode) || seen++ < given)
            continue;
        put_dta_word(pc, dta::GIVEN, static_cast<std::uint16_t>(given + 1));
        pc.memory[dta_byte(pc, dta::ATTRIBUTE)] = static_cast<std::uint8_t>(ARCHIVE | (read_only(*status) ? READ_ONLY : 0));
        const DosStamp stamp = dos_stamp(status->st_mtime);
        put_dta_word(pc, dta::TIME, stamp.time);
        put_dta_word(pc, dta::DATE, stamp.date);
        // The DTA has 32 bits for the size, so a larger host file is reported as FFFFFFFFh.
        const auto size = static_cast<std::uint32_t>(std::min<off_t>(status->st_size, 0xFFFFFFFF));
        put_dta_word(pc, dta::SIZE, static_cast<std::uint16_t>(size));
        put_dta_word(pc, dta::SIZE + 2, static_cast<std::uint16_t>(size >> 16));
        const std::string name = unpacked_name(entry.packed);
        // Thirteen bytes hold eight characters, a dot, three more and the NUL. Zeros fill the
        // rest, which clears what a longer earlier match left.
        for (std::uint16_t k = 0; k < 13; ++k)
            pc.memory[dta_byte(pc, dta::NAME + k)] = k < name.size() ? static_cast<std::uint8_t>(name[k]) : 0;
        return succeed(regs);
    }
    return fail(regs, dos_error::NO_MORE_FILES);
}

ServiceOutcome find_first(PcServices& pc, ServiceRegisters& regs)
{
    const NameResult pattern = parse_guest_name(guest_name(pc, regs.ds, regs.dx), true);
    // Cleared until the search is accepted, so a find_next after a failed find_first reports no
    // more files instead of going on with an older search.
    pc.memory[dta_byte(pc, dta::DRIVE)] = 0;
    if (!pattern.name)
        return fail(regs, pattern.error);
    if (regs.cx == VOLUME_LABEL)  // the disk has no label
        return fail(regs, dos_error::NO_MORE_FILES);
    pc.memory[dta_byte(pc, dta::DRIVE)] = DOS_CURRENT_DRIVE + 1;
    for (std::uint16_t k = 0; k < 11; ++k)
        pc.memory[dta_byte(pc, dta::PATTERN + k)] = static_cast<std::uint8_t>((*pattern.name)[k]);
    pc.memory[dta_byte(pc, dta::ASKED)] = regs.cl();
    put_dta_word(pc, dta::GIVEN, 0);
    return find_next(pc, regs);
}

// Both names are looked up before anything changes, and an error in the old name is reported ahead
// of one in the new. A new name that already has a host file is refused.
ServiceOutcome rename_file(PcServices& pc, ServiceRegisters& regs)
{
    const ExistingFile from = existing_file(pc, regs.ds, regs.dx);
    const Named to = named_file(pc, regs.es, regs.di);
    if (from.error != 0)
        return fail(regs, from.error);
    if (!to.name)
        return fail(regs, to.error);
    if (to.host)
        return fail(regs, dos_error::ACCESS_DENIED);
    const std::string target = unpacked_name(*to.name);
    // RENAME_NOREPLACE: a file of another case made meanwhile is not replaced.
    if (renameat2(pc.files.folder(), from.host.c_str(), pc.files.folder(), target.c_str(), RENAME_NOREPLACE) != 0)
        return fail(regs, dos_error::ACCESS_DENIED);
    return succeed(regs);
}

}  // namespace

ServiceOutcome dos_directory_call(PcServices& pc, ServiceRegisters& regs)
{
    switch (regs.ah()) {
    case 0x41: return delete_file(pc, regs);
    case 0x43: return file_attributes(pc, regs);
    case 0x4E: return find_first(pc, regs);
    case 0x4F: return find_next(pc, regs);
    case 0x56: return rename_file(pc, regs);
    default: return ServiceOutcome::unsupported;
    }
}
