/*
 * Carries out DOS's handle calls on a table of 20 entries, each closed, a device or a host file.
 * dos_file_call picks the function by AH; create_file and open_file both end in open_regular,
 * which fills an entry, and the later calls reach it again through open_handle. The table in
 * DosFiles is what these calls go by, while the bytes in the guest's PSP are only kept in step for
 * the program to see. DosFiles owns the host descriptors and the folder's, and closes them when it
 * is destroyed or assigned to.
 */
#include "dos/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include "devices/guest_bytes.h"
#include "dos/dos_console.h"
#include "dos/dos_directory.h"
#include "dos/dos_names.h"
#include "dos/guest_folder.h"
#include "dos/pc_services.h"

namespace {

using namespace dos_attribute;

constexpr std::uint8_t CLOSED_ENTRY = 0xFF;

using Handle = DosFiles::Handle;
using Kind = DosFiles::Kind;

// The PSP holds one byte for each handle from 18h on. Handle 19 lies at 2Bh, just before the
// environment's segment at 2Ch, so handle must stay below HANDLES.
void set_file_table_entry(PcServices& pc, unsigned handle, std::uint8_t entry)
{
    if (pc.process.psp == 0)
        return;  // no program started
    pc.memory[linear_address(pc.process.psp, static_cast<std::uint16_t>(0x18 + handle))] = entry;
}

// Gives the lowest closed handle, as DOS does. Programs rely on this to redirect output: they
// close handle 1, and the next file opened becomes handle 1.
std::optional<unsigned> free_handle(PcServices& pc)
{
    for (unsigned n = 0; n < DosFiles::HANDLES; ++n)
        if (pc.files.handle(n).kind == Kind::closed)
            return n;
    return std::nullopt;
}

// Turns a handle number from the guest into its entry, or nullptr when it is out of range or
// closed. Guest numbers have to pass through here, because DosFiles::handle checks no range.
Handle* open_handle(PcServices& pc, std::uint16_t n)
{
    if (n >= DosFiles::HANDLES || pc.files.handle(n).kind == Kind::closed)
        return nullptr;
    return &pc.files.handle(n);
}

// Opens host in the folder as a regular file, or fails with DOS's error.
ServiceOutcome open_regular(PcServices& pc, const std::string& host, int flags, bool readable, bool writable,
                            ServiceRegisters& regs)
{
    // The handle is looked for before openat, because the flags may create or empty the file, and
    // that must not happen when there is no handle for it.
    const std::optional<unsigned> n = free_handle(pc);
    if (!n)
        return fail(regs, dos_error::TOO_MANY_OPEN_FILES);
    const int descriptor = openat(pc.files.folder(), host.c_str(), flags | GUEST_OPEN_FLAGS, 0644);
    if (descriptor < 0)
        return fail(regs, errno == ENOENT ? dos_error::FILE_NOT_FOUND : dos_error::ACCESS_DENIED);
    // The type is tested on the descriptor, so the answer holds for the file that was really
    // opened even if the name has changed hands since it was looked up.
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        return fail(regs, dos_error::ACCESS_DENIED);
    }
    // Reads and writes wait on nothing: the non-blocking open was only for FIFOs.
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    pc.files.handle(*n) = {Kind::file, descriptor, readable, writable, false};
    set_file_table_entry(pc, *n, static_cast<std::uint8_t>(*n));
    regs.ax = static_cast<std::uint16_t>(*n);
    return succeed(regs);
}

// Creates a new file, or empties the one that has this name. The READ_ONLY bit in CX is applied to
// a new file only; one that already exists keeps its permissions.
ServiceOutcome create_file(PcServices& pc, ServiceRegisters& regs)
{
    const Named file = named_file(pc, regs.ds, regs.dx);
    if (!file.name)
        return fail(regs, file.error);
    if ((regs.cx & (VOLUME_LABEL | DIRECTORY)) != 0)
        return fail(regs, dos_error::ACCESS_DENIED);
    if (file.host) {
        const std::optional<struct stat> status = status_of(pc.files.folder(), *file.host);
        if (!status || !S_ISREG(status->st_mode) || read_only(*status))
            return fail(regs, dos_error::ACCESS_DENIED);
        // The host's own spelling of the name is used, so the existing file is emptied and no
        // second one of another case appears.
        return open_regular(pc, *file.host, O_RDWR | O_TRUNC, true, true, regs);
    }
    // O_EXCL makes the call fail if the file has appeared since the lookup, instead of opening it.
    const ServiceOutcome outcome =
        open_regular(pc, unpacked_name(*file.name), O_RDWR | O_CREAT | O_EXCL, true, true, regs);
    // On success AX holds the new handle, so it can be used as the index here. CX still has the
    // attributes asked for.
    if (!regs.cf && (regs.cx & READ_ONLY) != 0)
        fchmod(pc.files.handle(regs.ax).descriptor, 0444);  // the handle itself may still write
    return outcome;
}

ServiceOutcome open_file(PcServices& pc, ServiceRegisters& regs)
{
    // The low three bits are the access: 0 read, 1 write, 2 both. The higher ones, DOS's sharing
    // mode, are ignored, so AL = 42h opens for both.
    const std::uint8_t access = regs.al() & 0x07;
    if (access > 2)
        return fail(regs, dos_error::INVALID_ACCESS_CODE);
    const ExistingFile file = existing_file(pc, regs.ds, regs.dx);
    if (file.error != 0)
        return fail(regs, file.error);
    // Reading a read-only file is allowed; only an access that could write is refused.
    if (access != 0 && read_only(file.status))
        return fail(regs, dos_error::ACCESS_DENIED);
    const int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
    return open_regular(pc, file.host, flags, access != 1, access != 0, regs);
}

// Devices have no descriptor to close, but their handles can be closed too and then given to a
// file.
ServiceOutcome close_handle(PcServices& pc, ServiceRegisters& regs)
{
    Handle* handle = open_handle(pc, regs.bx);
    if (handle == nullptr)
        return fail(regs, dos_error::INVALID_HANDLE);
    if (handle->kind == Kind::file)
        close(handle->descriptor);
    *handle = Handle{};
    set_file_table_entry(pc, regs.bx, CLOSED_ENTRY);
    return succeed(regs);
}

// Guest memory from DS:DX on, wrapping within the segment as DOS's pointer does.
void copy_to_guest(PcServices& pc, const ServiceRegisters& regs, const std::vector<std::uint8_t>& bytes)
{
    for (std::size_t k = 0; k < bytes.size(); ++k)
        pc.memory[guest_address(regs.ds, static_cast<std::uint16_t>(regs.dx + k))] = bytes[k];
}

std::vector<std::uint8_t> copy_from_guest(const PcServices& pc, const ServiceRegisters& regs, std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t k = 0; k < count; ++k)
        bytes[k] = pc.memory[guest_address(regs.ds, static_cast<std::uint16_t>(regs.dx + k))];
    return bytes;
}

// AX returns the number of bytes read. At the end of a file that is less than CX, or 0, and still
// a success.
ServiceOutcome read_handle(PcServices& pc, ServiceRegisters& regs)
{
    Handle* handle = open_handle(pc, regs.bx);
    if (handle == nullptr)
        return fail(regs, dos_error::INVALID_HANDLE);
    switch (handle->kind) {
    case Kind::console: {
        const ServiceOutcome outcome = console_read(pc, regs.ds, regs.dx, regs.cx, regs);
        regs.cf = false;
        return outcome;
    }
    case Kind::file: {
        if (!handle->readable)
            return fail(regs, dos_error::ACCESS_DENIED);
        std::vector<std::uint8_t> bytes(regs.cx);
        const ssize_t got = read(handle->descriptor, bytes.data(), bytes.size());
        if (got < 0)
            return fail(regs, dos_error::ACCESS_DENIED);
        // Only the bytes that were read go to the guest; the rest of its buffer stays as it was.
        bytes.resize(static_cast<std::size_t>(got));
        copy_to_guest(pc, regs, bytes);
        regs.ax = static_cast<std::uint16_t>(got);
        return succeed(regs);
    }
    default:  // the auxiliary port and the printer give nothing
        regs.ax = 0;
        return succeed(regs);
    }
}

// AX returns the number of bytes taken, which for a file may be less than CX without an error. The
// position is read first, because both the cut and the room left on the disk depend on it.
ServiceOutcome write_handle(PcServices& pc, ServiceRegisters& regs)
{
    Handle* handle = open_handle(pc, regs.bx);
    if (handle == nullptr)
        return fail(regs, dos_error::INVALID_HANDLE);
    switch (handle->kind) {
    case Kind::console:
        regs.cf = false;
        return console_write(pc, regs);
    case Kind::file: {
        if (!handle->writable)
            return fail(regs, dos_error::ACCESS_DENIED);
        const off_t position = lseek(handle->descriptor, 0, SEEK_CUR);
        if (position < 0)
            return fail(regs, dos_error::ACCESS_DENIED);
        // Kept for device_control, which reports whether the file has been written to. A write of
        // nothing counts as well.
        handle->written = true;
        // If the position is past the end, ftruncate lengthens the file with zeros up to it.
        if (regs.cx == 0) {  // a write of nothing cuts the file at the position
            if (position <= static_cast<off_t>(LARGEST_GUEST_FILE))
                ftruncate(handle->descriptor, position);
            regs.ax = 0;
            return succeed(regs);
        }
        // A disk that is full writes what fits and reports no error, as DOS does.
        const std::size_t room =
            position >= static_cast<off_t>(LARGEST_GUEST_FILE) ? 0 : LARGEST_GUEST_FILE - static_cast<std::size_t>(position);
        // With the position 16 bytes below LARGEST_GUEST_FILE and CX = 100h, room is 16, so 16
        // bytes are written and AX is 16. A position at or past the limit leaves no room; testing
        // for it first keeps the subtraction from wrapping.
        const std::vector<std::uint8_t> bytes = copy_from_guest(pc, regs, std::min<std::size_t>(regs.cx, room));
        const ssize_t put = bytes.empty() ? 0 : write(handle->descriptor, bytes.data(), bytes.size());
        if (put < 0)
            return fail(regs, dos_error::ACCESS_DENIED);
        regs.ax = static_cast<std::uint16_t>(put);
        return succeed(regs);
    }
    // The auxiliary port and the printer drop the bytes and report them all as written.
    default:
        regs.ax = regs.cx;
        return succeed(regs);
    }
}


// AL chooses the base: 0 the start, 1 the current position, 2 the end. The new position is
// returned in DX:AX.
ServiceOutcome seek_handle(PcServices& pc, ServiceRegisters& regs)
{
    Handle* handle = open_handle(pc, regs.bx);
    if (handle == nullptr)
        return fail(regs, dos_error::INVALID_HANDLE);
    if (regs.al() > 2)
        return fail(regs, dos_error::INVALID_FUNCTION);
    if (handle->kind != Kind::file) {  // a device has no position
        regs.ax = regs.dx = 0;
        return succeed(regs);
    }
    // CX:DX is a signed distance: FFFFh:FFF0h is -16, which from the end of a 100-byte file gives
    // position 84.
    const auto distance = static_cast<std::int32_t>(std::uint32_t{regs.cx} << 16 | regs.dx);
    const int whence = regs.al() == 0 ? SEEK_SET : regs.al() == 1 ? SEEK_CUR : SEEK_END;
    // Asking for the end also moves the host's position there; the second lseek then sets the
    // final one.
    const off_t base = whence == SEEK_SET ? 0 : lseek(handle->descriptor, 0, whence);
    // DOS keeps the position as 32 bits: one before the start wraps round.
    const auto position = static_cast<std::uint32_t>(static_cast<std::int64_t>(base) + distance);
    if (base < 0 || lseek(handle->descriptor, static_cast<off_t>(position), SEEK_SET) < 0)
        return fail(regs, dos_error::ACCESS_DENIED);
    regs.dx = static_cast<std::uint16_t>(position >> 16);
    regs.ax = static_cast<std::uint16_t>(position);
    return succeed(regs);
}

ServiceOutcome device_control(PcServices& pc, ServiceRegisters& regs)
{
    const std::uint8_t function = regs.al();
    // These two take a drive number in BL, not a handle in BX, so they are answered before the
    // handle is looked up.
    if (function == 0x08 || function == 0x09) {  // by drive: BL 0 the current one, 3 C:
        if (regs.bl() != 0 && regs.bl() != DOS_CURRENT_DRIVE + 1)
            return fail(regs, dos_error::INVALID_DRIVE);
        if (function == 0x08)
            regs.ax = 1;  // not removable
        else
            regs.dx = 0;  // local
        return succeed(regs);
    }
    Handle* handle = open_handle(pc, regs.bx);
    if (handle == nullptr)
        return fail(regs, dos_error::INVALID_HANDLE);
    const bool file = handle->kind == Kind::file;
    switch (function) {
    case 0x00:
        // For a file the low bits are the drive and 40h means not yet written: on C:, drive 2, the
        // word is 42h at first and 02h after a write.
        regs.dx = handle->kind == Kind::console ? 0x80D3
                  : handle->kind == Kind::aux   ? 0x80C0
                  : handle->kind == Kind::printer ? 0xA8C0
                                                 : static_cast<std::uint16_t>(DOS_CURRENT_DRIVE | (handle->written ? 0 : 0x40));
        regs.ax = regs.dx;
        return succeed(regs);
    // Setting the device information is accepted for devices but changes nothing.
    case 0x01:
        return file ? fail(regs, dos_error::INVALID_FUNCTION) : succeed(regs);
    // Input status. A file is ready while its position is before the end, the console when a
    // character waits, and the other devices at all times.
    case 0x06: {
        bool ready = true;
        if (handle->kind == Kind::console) {
            ready = console_character_ready(pc);
        } else if (file) {
            struct stat status {};
            const off_t position = lseek(handle->descriptor, 0, SEEK_CUR);
            ready = fstat(handle->descriptor, &status) == 0 && position < status.st_size;
        }
        regs.set_al(ready ? 0xFF : 0x00);
        return succeed(regs);
    }
    case 0x07:
        regs.set_al(0xFF);
        return succeed(regs);
    case 0x0A:
        regs.dx = 0;  // local
        return succeed(regs);
    default:
        return fail(regs, dos_error::INVALID_FUNCTION);
    }
}

// AL = 0 returns the file's time in CX and its date in DX; AL = 1 sets them. Devices have no
// stamp, so their handles are refused as invalid.
ServiceOutcome file_stamp(PcServices& pc, ServiceRegisters& regs)
{
    Handle* handle = open_handle(pc, regs.bx);
    if (handle == nullptr || handle->kind != Kind::file)
        return fail(regs, dos_error::INVALID_HANDLE);
    if (regs.al() == 0) {
        struct stat status {};
        if (fstat(handle->descriptor, &status) != 0)
            return fail(regs, dos_error::ACCESS_DENIED);
        const DosStamp stamp = dos_stamp(status.st_mtime);
        regs.cx = stamp.time;
        regs.dx = stamp.date;
        return succeed(regs);
    }
    if (regs.al() != 1)
        return fail(regs, dos_error::INVALID_FUNCTION);
    std::tm local{};
    // DOS counts years from 1980 and tm_year from 1900, hence the 80. tm_mon starts at 0 where DOS
    // starts at 1.
    local.tm_year = (regs.dx >> 9) + 80;
    local.tm_mon = ((regs.dx >> 5) & 0x0F) - 1;
    local.tm_mday = regs.dx & 0x1F;
    // The hour is in the top five bits, then six bits of minutes and five of seconds halved: CX =
    // 6C4Fh is 13:34:30.
    local.tm_hour = regs.cx >> 11;
    local.tm_min = (regs.cx >> 5) & 0x3F;
    local.tm_sec = (regs.cx & 0x1F) * 2;
    // -1 lets mktime work out whether daylight saving applies to that local time.
    local.tm_isdst = -1;
    // Only the modification time is set; UTIME_OMIT keeps the access time.
    const timespec times[2] = {{0, UTIME_OMIT}, {std::mktime(&local), 0}};
    if (futimens(handle->descriptor, times) != 0)
        return fail(regs, dos_error::ACCESS_DENIED);
    return succeed(regs);
}

}  // namespace

// The entries start out closed, so nothing is closed here and the call just puts the devices on
// handles 0-4.
DosFiles::DosFiles() { close_files(); }

// Leaves the folder open, so that the next program can use it, and does not touch the bytes in the
// guest's PSP.
void DosFiles::close_files()
{
    for (Handle& handle : handles_) {
        if (handle.kind == Kind::file && handle.descriptor >= 0)
            close(handle.descriptor);
        handle = Handle{};
    }
    handles_[0] = handles_[1] = handles_[2] = {Kind::console, -1, true, true, false};
    handles_[3] = {Kind::aux, -1, true, true, false};
    handles_[4] = {Kind::printer, -1, false, true, false};
}

DosFiles::~DosFiles() { close_all(); }

// The descriptors change owner: the source is left with no folder and with every handle closed,
// 0-4 too, so its destructor closes nothing that this object now uses.
DosFiles::DosFiles(DosFiles&& other) noexcept : folder_(std::exchange(other.folder_, -1)), handles_(other.handles_)
{
    other.handles_ = {};
}

// The object's own descriptors are closed before it takes over the other's. Without the test for
// self-assignment it would close the very ones it is to keep.
DosFiles& DosFiles::operator=(DosFiles&& other) noexcept
{
    if (this != &other) {
        close_all();
        folder_ = std::exchange(other.folder_, -1);
        handles_ = std::exchange(other.handles_, {});
    }
    return *this;
}

void DosFiles::close_all()
{
    close_files();
    if (folder_ >= 0)
        close(folder_);
    folder_ = -1;
}

// May be called again: the earlier folder is closed first, and after a failure folder_ is -1.
bool DosFiles::open_folder(const std::string& guest_path)
{
    if (folder_ >= 0)
        close(folder_);
    const std::size_t slash = guest_path.find_last_of('/');
    // "GAME.COM" gives ".", "/GAME.COM" gives "/" and "a/b/GAME.COM" gives "a/b". The root needs
    // its own case, since the part before its slash is empty.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : guest_path.substr(0, slash);
    folder_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return folder_ >= 0;
}

ServiceOutcome dos_file_call(PcServices& pc, ServiceRegisters& regs)
{
    switch (regs.ah()) {
    case 0x3C: return create_file(pc, regs);
    case 0x3D: return open_file(pc, regs);
    case 0x3E: return close_handle(pc, regs);
    case 0x3F: return read_handle(pc, regs);
    case 0x40: return write_handle(pc, regs);
    case 0x42: return seek_handle(pc, regs);
    case 0x44: return device_control(pc, regs);
    case 0x57: return file_stamp(pc, regs);
    // Functions that are not about handles go on to dos_directory_call, which reports those it
    // does not know as unsupported.
    default: return dos_directory_call(pc, regs);
    }
}
