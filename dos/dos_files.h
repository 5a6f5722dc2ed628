// DOS's file handles on the PC (-x), over the one host folder the guest was loaded from
// and nothing else. Handles 0-4 are the devices DOS opens for a program (standard input,
// output and error on the console, the auxiliary port and the printer, which take and
// give nothing); files take 5-19. Only regular files are opened: a directory, a FIFO, a
// device or a symbolic link in the folder is refused with "access denied", and every
// host call is made relative to the folder with names that hold no directory part, so
// a guest can never reach a host path outside it.
//
//   3Ch create   3Dh open   3Eh close   3Fh read   40h write   42h seek
//   44h IOCTL: 00h/01h device information, 06h/07h status, 08h removable, 09h/0Ah remote
//   57h get/set date and time; 41h, 43h, 4Eh, 4Fh and 56h are dos_directory.h's
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "bios/service_registers.h"

struct PcServices;

// A file may grow to this size: the guest's disk is full there.
constexpr std::uint32_t LARGEST_GUEST_FILE = 16u << 20;

class DosFiles {
public:
    DosFiles();
    ~DosFiles();
    DosFiles(DosFiles&& other) noexcept;
    DosFiles& operator=(DosFiles&& other) noexcept;
    DosFiles(const DosFiles&) = delete;
    DosFiles& operator=(const DosFiles&) = delete;

    // The folder of the guest file at path (as it was opened); false when it cannot be
    // opened, and every file call then finds no path.
    bool open_folder(const std::string& guest_path);

    enum class Kind : std::uint8_t { closed, console, aux, printer, file };
    struct Handle {
        Kind kind = Kind::closed;
        int descriptor = -1;
        bool readable = false, writable = false, written = false;
    };
    static constexpr unsigned HANDLES = 20;

    // Every file closed and handles 0-4 on their devices again, as when a program starts.
    void close_files();

    int folder() const { return folder_; }
    Handle& handle(unsigned n) { return handles_[n]; }

private:
    void close_all();
    int folder_ = -1;
    std::array<Handle, HANDLES> handles_{};
};

// INT 21h AH = 3Ch-44h, 4Eh, 4Fh, 56h, 57h. Errors as DOS gives them: CF and AX the code.
ServiceOutcome dos_file_call(PcServices& pc, ServiceRegisters& regs);
