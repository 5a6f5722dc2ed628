// The guest's folder as DOS's file functions reach it on the PC (-x): the names the
// guest gives read from its memory, the entries of the host folder that it can see, and
// the answers DOS gives. Every host call is made relative to the folder's descriptor,
// with names that hold no directory part, never following a link.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "bios/service_registers.h"
#include "dos/dos_names.h"

struct PcServices;

namespace dos_attribute {
constexpr std::uint8_t READ_ONLY = 0x01, VOLUME_LABEL = 0x08, DIRECTORY = 0x10, ARCHIVE = 0x20;
}  // namespace dos_attribute

// The flags every open of a guest's file adds: no wait on a FIFO, no terminal, no
// link followed, nothing kept across an exec.
extern const int GUEST_OPEN_FLAGS;

// A folder is read up to this many entries: a search costs the host a bounded time.
constexpr std::size_t LARGEST_FOLDER = 4096;

std::uint32_t guest_address(std::uint16_t segment, std::uint16_t offset);

// The ASCIIZ name at segment:offset; one longer than DOS takes is cut there (and then
// refused as too long).
std::string guest_name(const PcServices& pc, std::uint16_t segment, std::uint16_t offset);

// CF and AX = error; CF clear.
ServiceOutcome fail(ServiceRegisters& regs, std::uint16_t error);
ServiceOutcome succeed(ServiceRegisters& regs);

struct FolderEntry {
    std::string host;
    PackedName packed;
};

// The folder's entries that the guest can see, in the order of their host names.
std::vector<FolderEntry> folder_entries(int folder);

// The entry's status, the link itself for a symbolic link.
std::optional<struct stat> status_of(int folder, const std::string& host);

bool read_only(const struct stat& status);  // the owner may not write

// A name from the guest, and the host entry it names if there is one.
struct Named {
    std::optional<PackedName> name;
    std::uint16_t error = 0;
    std::optional<std::string> host;
};
Named named_file(PcServices& pc, std::uint16_t segment, std::uint16_t offset);

// The regular file that a guest's name gives, or DOS's error for the name.
struct ExistingFile {
    std::string host;
    struct stat status {};
    std::uint16_t error = 0;
};
ExistingFile existing_file(PcServices& pc, std::uint16_t segment, std::uint16_t offset);

// A host time as DOS's packed local time (2-second steps) and date (from 1980).
struct DosStamp {
    std::uint16_t time, date;
};
DosStamp dos_stamp(std::time_t when);
