// DOS's files in the guest's folder: handles, names, searches, and that no name a guest
// can give reaches a host file outside the folder or anything but a regular file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/dos/pc_fixture.h"
#include "tests/support/fixture_files.h"
#include "tests/support/zembo_process.h"

namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as an empty string, so comparing with a known
// text also shows that the file is there.
std::string file_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A scratch folder holding the guest's folder and, beside it, a file the guest must
// never reach; in the guest's folder, links out of it, a FIFO, a folder, a read-only
// file and files whose names DOS cannot see.
struct GuestFolder {
    // The order of the members matters: pc is built last, from scratch.path, which has to exist by
    // then, and it is destroyed before the scratch folder it works in.
    ScratchFolder scratch;
    fs::path folder = scratch.path / "guest";
    fs::path secret = scratch.path / "secret.txt";
    Pc pc;

    GuestFolder() : pc(prepared(scratch.path).string() + "/guest/intro.com") {}

    // Fills the scratch folder and hands back its root, so that the constructor can do this inside
    // pc's initialiser, before the Pc is given the path. Static, since pc does not exist yet when
    // it runs.
    static fs::path prepared(const fs::path& root)
    {
        const fs::path folder = root / "guest";
        fs::create_directory(folder);
        write_text(root / "secret.txt", "secret");
        write_text(folder / "intro.com", "\xC3");
        write_text(folder / "datafile.bin", "0123456789");
        write_text(folder / "Mixed.Txt", "mixed");
        write_text(folder / "ro.txt", "read only");
        fs::permissions(folder / "ro.txt", fs::perms::owner_read | fs::perms::group_read);
        write_text(folder / "toolongname.txt", "not 8.3");
        write_text(folder / ".hidden", "no base");
        fs::create_symlink("../secret.txt", folder / "link.txt");
        fs::create_symlink(root / "secret.txt", folder / "abs.txt");
        fs::create_symlink("/dev/zero", folder / "zero.dat");
        fs::create_directory(folder / "sub");
        mkfifo((folder / "pipe.dat").c_str(), 0644);
        return root;
    }

    // AH with the name at DS:DX (and AL, CX).
    ServiceRegisters named(std::uint16_t ax, const std::string& name, std::uint16_t cx = 0)
    {
        pc.put_text(name);
        ServiceRegisters regs = Pc::dos_registers();
        regs.cx = cx;
        return pc.dos(ax, regs);
    }

    // DX defaults to 0x100, clear of a short name that named() has put at offset 0. For a seek
    // CX:DX is the offset, high word first.
    ServiceRegisters on_handle(std::uint16_t ax, std::uint16_t handle, std::uint16_t cx = 0, std::uint16_t dx = 0x100)
    {
        ServiceRegisters regs = Pc::dos_registers();
        regs.bx = handle;
        regs.cx = cx;
        regs.dx = dx;
        return pc.dos(ax, regs);
    }

    std::set<std::string> outside() const
    {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(scratch.path))
            names.insert(entry.path().filename().string());
        return names;
    }
};

TEST(DosFiles, CreateWriteReadSeekAndCloseThroughHandles)
{
    GuestFolder g;
    ServiceRegisters regs = g.named(0x3C00, "new.txt");
    ASSERT_FALSE(regs.cf);
    const std::uint16_t handle = regs.ax;
    EXPECT_EQ(handle, 5);  // the first after the five devices
    g.pc.put_text("hello", 0x100);
    regs = g.on_handle(0x4000, handle, 5);
    EXPECT_FALSE(regs.cf);
    EXPECT_EQ(regs.ax, 5);
    EXPECT_FALSE(g.on_handle(0x3E00, handle).cf);
    // A new file gets its name in capitals on the host, whatever case the guest used: "new.txt"
    // becomes NEW.TXT.
    EXPECT_EQ(file_text(g.folder / "NEW.TXT"), "hello");
    EXPECT_TRUE(g.on_handle(0x3E00, handle).cf) << "closed twice";

    regs = g.named(0x3D00, "New.Txt");
    ASSERT_FALSE(regs.cf);
    // This relies on the open giving the lowest free handle: 5 was closed above, so it is 5 again.
    regs = g.on_handle(0x3F00, handle, 100, 0x200);
    EXPECT_EQ(regs.ax, 5);
    EXPECT_EQ(g.pc.text_at(0x200, 5), "hello");
    EXPECT_EQ(g.on_handle(0x3F00, handle, 100).ax, 0) << "past the end";
    regs = g.on_handle(0x4202, handle, 0, 0);
    EXPECT_EQ(regs.dx << 16 | regs.ax, 5);
    regs = g.on_handle(0x4200, handle, 0, 1);
    EXPECT_EQ(regs.ax, 1);
    regs = g.on_handle(0x3F00, handle, 2, 0x200);
    EXPECT_EQ(g.pc.text_at(0x200, 2), "el");
    regs = g.on_handle(0x4000, handle, 1);
    EXPECT_TRUE(regs.cf);
    EXPECT_EQ(regs.ax, 5) << "a handle opened to read does not write";
    EXPECT_EQ(g.on_handle(0x4203, handle).ax, 1) << "no such origin";
    // Handle 5 is still open here, so 7 has not been handed out; 20 is the first number past DOS's
    // usual table of 20 handles. Each call must answer 6, invalid handle.
    for (const std::uint16_t closed : {7, 20, 0xFFFF}) {
        for (const std::uint16_t ax : {0x3F00, 0x4000, 0x3E00, 0x4200, 0x4400, 0x5700}) {
            regs = g.on_handle(ax, closed, 1);
            EXPECT_TRUE(regs.cf) << ax << " on " << closed;
            EXPECT_EQ(regs.ax, 6) << ax << " on " << closed;
        }
    }
}

TEST(DosFiles, NamesOutsideTheFolderDevicesAndNonFilesAreRefused)
{
    // The errors are DOS's: 2 file not found, 3 path not found, 5 access denied; 0 stands for
    // success.
    struct Case {
        std::string name;
        std::uint16_t open_error, create_error;
    };
    // Another drive, a path into another folder or a character DOS does not allow ends in 3, even
    // for the folder sub, which exists. A device name is refused with 5, with or without an
    // extension, and so is an entry that is there but is no regular file. A well-formed name with
    // no file behind it, such as missing.txt, gives 2 on open and can be created.
    const Case cases[] = {
        {"..\\secret.txt", 3, 3},
        {"../secret.txt", 3, 3},
        {"\\..\\secret.txt", 3, 3},
        {"C:\\..\\secret.txt", 3, 3},
        {"\\\\secret.txt", 3, 3},
        {"\\secret.txt", 2, 0},  // the folder is C:'s root: a file there, made there
        {"C:\\secret.txt", 2, 0},
        {"C:..\\secret.txt", 3, 3},
        {"/etc/passwd", 3, 3},
        {"D:intro.com", 3, 3},
        {"a:intro.com", 3, 3},
        {"sub\\x.txt", 3, 3},
        {".\\..\\secret.txt", 3, 3},
        {"..", 2, 2},
        {"CON", 5, 5},
        {"nul.txt", 5, 5},
        {"lpt1", 5, 5},
        {"CLOCK$", 5, 5},
        {"a*b", 3, 3},
        {"what?.txt", 3, 3},
        {"bad|name", 3, 3},
        {"a.b.c", 3, 3},
        {"tab\there", 3, 3},
        {"", 2, 2},
        {std::string(200, 'a'), 3, 3},
        {"link.txt", 5, 5},
        {"abs.txt", 5, 5},
        {"zero.dat", 5, 5},
        {"pipe.dat", 5, 5},  // and the open does not wait for a writer
        {"sub", 5, 5},
        {"ro.txt", 0, 5},
        {"missing.txt", 2, 0},
        {".hidden", 3, 3},
        {"toolongname.txt", 2, 0},  // seen as TOOLONGN.TXT, which is not there
    };
    for (const Case& c : cases) {
        // A fresh folder for each name, since a create that succeeds would change what the next
        // case finds.
        GuestFolder g;
        // The opens come before the create: for missing.txt they must find nothing, and the create
        // then makes the file.
        for (const auto& [ax, error] : {std::pair{0x3D02, c.open_error}, std::pair{0x3D00, c.open_error},
                                        std::pair{0x3C00, c.create_error}}) {
            // Opening ro.txt to read and write is refused while opening it to read is allowed, and
            // the case holds a single error for both opens.
            if (ax == 0x3D02 && c.name == "ro.txt")
                continue;
            const ServiceRegisters regs = g.named(static_cast<std::uint16_t>(ax), c.name);
            EXPECT_EQ(regs.cf, error != 0) << c.name << " " << std::hex << ax;
            if (error != 0)
                EXPECT_EQ(regs.ax, error) << c.name << " " << std::hex << ax;
            else
                g.on_handle(0x3E00, regs.ax);
        }
        // Creating a file empties an existing one, so a create that went through a link would show
        // here as lost text.
        EXPECT_EQ(file_text(g.secret), "secret") << c.name;
        EXPECT_EQ(g.outside(), (std::set<std::string>{"guest", "secret.txt"})) << c.name;
        EXPECT_TRUE(fs::is_symlink(g.folder / "link.txt")) << c.name;
        EXPECT_TRUE(fs::is_fifo(g.folder / "pipe.dat")) << c.name;
    }
}

TEST(DosFiles, NamesAreCutToEightAndThreeAndMatchedInAnyCase)
{
    GuestFolder g;
    // "DataFile1234.binary" is cut to DATAFILE.BIN, eight and three characters, and then matches
    // datafile.bin on the host; the current folder and the root of C: are the same place.
    for (const char* name : {"DATAFILE.BIN", "datafile.bin", "DataFile1234.binary", "C:datafile.bin", ".\\datafile.bin",
                             "C:\\DATAFILE.BIN", "\\datafile.bin"}) {
        const ServiceRegisters regs = g.named(0x3D00, name);
        EXPECT_FALSE(regs.cf) << name;
        g.on_handle(0x3E00, regs.ax);
    }
    const ServiceRegisters regs = g.named(0x3C00, "Brand New File.txt");
    EXPECT_TRUE(regs.cf) << "a blank is not a name's character";
    // 5 is the handle here, not error 5: the handles opened above were closed, so the first free
    // number is 5 again. The file on disk confirms it.
    EXPECT_EQ(g.named(0x3C00, "longername.text").ax, 5);
    EXPECT_TRUE(fs::exists(g.folder / "LONGERNA.TEX"));
}

TEST(DosFiles, ReadOnlyFilesAreReadButNotWrittenUntilTheirAttributeIsCleared)
{
    GuestFolder g;
    ServiceRegisters regs = g.named(0x3D01, "ro.txt");
    EXPECT_TRUE(regs.cf);
    EXPECT_EQ(regs.ax, 5);
    EXPECT_EQ(g.named(0x4100, "ro.txt").ax, 5);
    regs = g.named(0x4300, "ro.txt");
    EXPECT_FALSE(regs.cf);
    // 0x20 is the archive attribute and 0x01 read-only, which here reflects the host file's
    // missing write permission.
    EXPECT_EQ(regs.cx, 0x21);
    EXPECT_EQ(g.named(0x4300, "intro.com").cx, 0x20);
    EXPECT_EQ(g.named(0x4300, "link.txt").ax, 5);
    EXPECT_FALSE(g.named(0x4301, "ro.txt", 0x20).cf);
    regs = g.named(0x3D01, "ro.txt");
    EXPECT_FALSE(regs.cf);
    g.on_handle(0x3E00, regs.ax);
    EXPECT_FALSE(g.named(0x4301, "intro.com", 0x01).cf);
    EXPECT_EQ(g.named(0x3D02, "intro.com").ax, 5);
    EXPECT_FALSE(g.named(0x4100, "ro.txt").cf);
    EXPECT_FALSE(fs::exists(g.folder / "ro.txt"));
}

TEST(DosFiles, FindFirstAndNextListTheFolderFilesThePatternMatches)
{
    GuestFolder g;
    const auto listing = [&](const std::string& pattern) {
        std::vector<std::string> names;
        // The attribute mask 0x27 admits read-only, hidden, system and archive files but not
        // folders (0x10).
        ServiceRegisters regs = g.named(0x4E00, pattern, 0x27);
        while (!regs.cf) {
            // The result lands in the disk transfer area, which DOS puts at offset 0x80 of the
            // PSP; the name is at 0x1E in it, up to 13 bytes: eight, a dot, three and the closing
            // 0.
            const auto name = g.pc.memory.begin() + linear_address(TEST_PSP, 0x80 + 0x1E);
            names.emplace_back(name, std::find(name, name + 13, 0));
            regs = g.pc.dos(0x4F00, {});
        }
        // The error that ended the search goes in as the last element, so a list with the right
        // names but the wrong ending still fails.
        names.push_back("error " + std::to_string(regs.ax));
        return names;
    };
    using Names = std::vector<std::string>;
    // The expected order is that of the host names by byte value, where the capital of Mixed.Txt
    // sorts before small letters. The links, the FIFO, the folder and the two names outside 8.3
    // must not appear.
    EXPECT_EQ(listing("*.*"), (Names{"MIXED.TXT", "DATAFILE.BIN", "INTRO.COM", "RO.TXT", "error 18"}));
    EXPECT_EQ(listing("*.TXT"), (Names{"MIXED.TXT", "RO.TXT", "error 18"}));
    EXPECT_EQ(listing("C:?NTRO.*"), (Names{"INTRO.COM", "error 18"}));
    // A lone * has an empty extension, and none of these files is without one.
    EXPECT_EQ(listing("*"), (Names{"error 18"}));
    EXPECT_EQ(listing("..\\*.*"), (Names{"error 3"}));
    EXPECT_EQ(listing("\\*.*").size(), 5u);
    EXPECT_EQ(listing("C:\\SUB\\*.*"), (Names{"error 3"}));
    g.named(0x4E00, "datafile.bin", 0);
    const std::uint32_t dta = linear_address(TEST_PSP, 0x80);
    EXPECT_EQ(load_dword(g.pc.memory.data(), dta + 0x1A), 10u);
    EXPECT_EQ(g.pc.memory[dta + 0x15], 0x20);
}

TEST(DosFiles, RenameAndDeleteStayInTheFolder)
{
    GuestFolder g;
    const auto rename = [&](const std::string& from, const std::string& to) {
        g.pc.put_text(from);
        g.pc.put_text(to, 0x100);
        ServiceRegisters regs = Pc::dos_registers();
        // The old name is at DS:DX and the new one at ES:DI, 0x100 further on in the text segment.
        regs.es = TEXT_SEGMENT;
        regs.di = 0x100;
        regs = g.pc.dos(0x5600, regs);
        return regs.cf ? regs.ax : 0;
    };
    EXPECT_EQ(rename("datafile.bin", "moved.bin"), 0);
    EXPECT_TRUE(fs::exists(g.folder / "MOVED.BIN"));
    EXPECT_FALSE(fs::exists(g.folder / "datafile.bin"));
    // A rename onto an existing file is refused, so INTRO.COM is not overwritten.
    EXPECT_EQ(rename("moved.bin", "INTRO.COM"), 5);
    EXPECT_EQ(rename("moved.bin", "..\\moved.bin"), 3);
    EXPECT_EQ(rename("moved.bin", "nul"), 5);
    EXPECT_EQ(rename("link.txt", "l.txt"), 5);
    EXPECT_EQ(rename("sub", "s"), 5);
    EXPECT_EQ(rename("gone.bin", "g.bin"), 2);
    EXPECT_FALSE(g.named(0x4100, "moved.bin").cf);
    EXPECT_FALSE(fs::exists(g.folder / "MOVED.BIN"));
    for (const char* name : {"link.txt", "pipe.dat", "sub", "..\\secret.txt"})
        EXPECT_TRUE(g.named(0x4100, name).cf) << name;
    EXPECT_TRUE(fs::is_symlink(g.folder / "link.txt"));
    EXPECT_EQ(file_text(g.secret), "secret");
}

TEST(DosFiles, DeviceInformationDateAndTimeAndAFullDisk)
{
    GuestFolder g;
    const std::uint16_t devices[] = {0x80D3, 0x80D3, 0x80D3, 0x80C0, 0xA8C0};
    for (std::uint16_t handle = 0; handle < 5; ++handle)
        EXPECT_EQ(g.on_handle(0x4400, handle).dx, devices[handle]) << handle;
    const std::uint16_t handle = g.named(0x3C00, "stamp.dat").ax;
    // Bits 0 to 5 hold the drive, 2 for C:, and bit 6 stays set until the first write: 0x42 before
    // it, 0x02 after.
    EXPECT_EQ(g.on_handle(0x4400, handle).dx, 0x0042) << "drive C:, not written";
    g.on_handle(0x4000, handle, 1);
    EXPECT_EQ(g.on_handle(0x4400, handle).dx, 0x0002);
    EXPECT_EQ(g.on_handle(0x4406, 0).al(), 0x00) << "no key waiting";
    g.pc.type({'k'});
    EXPECT_EQ(g.on_handle(0x4406, 0).al(), 0xFF);
    ServiceRegisters regs = Pc::dos_registers();
    regs.bx = 0;
    EXPECT_EQ(g.pc.dos(0x4408, regs).ax, 1) << "not removable";

    // 1 June 2001, 12:34:56
    regs = g.on_handle(0x5701, handle, 12 << 11 | 34 << 5 | 28, (21 << 9) | (6 << 5) | 1);
    EXPECT_FALSE(regs.cf);
    regs = g.on_handle(0x5700, handle);
    // CX packs the time as hours << 11, minutes << 5 and seconds halved, so 56 becomes 28; DX
    // packs the date with years counted from 1980, so 2001 becomes 21.
    EXPECT_EQ(regs.cx, 12 << 11 | 34 << 5 | 28);
    EXPECT_EQ(regs.dx, (21 << 9) | (6 << 5) | 1);

    // At the largest size a file may have, a write puts what fits.
    const std::uint32_t near_end = LARGEST_GUEST_FILE - 2;
    g.on_handle(0x4200, handle, static_cast<std::uint16_t>(near_end >> 16), static_cast<std::uint16_t>(near_end));
    regs = g.on_handle(0x4000, handle, 5);
    EXPECT_FALSE(regs.cf);
    // Five bytes asked for, two fit: a short count with CF clear is how DOS reports a full disk.
    EXPECT_EQ(regs.ax, 2);
    g.on_handle(0x3E00, handle);
    EXPECT_EQ(fs::file_size(g.folder / "STAMP.DAT"), LARGEST_GUEST_FILE);
}

TEST(DosFiles, ARestartedProgramFindsItsFilesClosed)
{
    GuestFolder g;
    EXPECT_EQ(g.named(0x3D00, "intro.com").ax, 5);
    EXPECT_FALSE(g.on_handle(0x3E00, 1).cf) << "standard output closed";
    // A restart has to close the program's files and bring back the standard devices, or handles
    // would leak from one run into the next; the last open gets 5 because that number is free
    // again.
    restart_dos_program(g.pc.services);
    EXPECT_EQ(g.on_handle(0x3F00, 5, 1).ax, 6) << "not open any more";
    EXPECT_EQ(g.on_handle(0x4400, 1).dx, 0x80D3) << "standard output open again";
    EXPECT_EQ(g.named(0x3D00, "intro.com").ax, 5);
}

TEST(DosFiles, WithoutAFolderNoFileIsFound)
{
    Pc pc;
    pc.put_text("intro.com");
    ServiceRegisters regs = pc.dos(0x3D00);
    EXPECT_TRUE(regs.cf);
    EXPECT_EQ(regs.ax, 3);
    EXPECT_EQ(pc.dos(0x4E00).ax, 18);
}

}  // namespace

namespace {

// pc_files as a whole program: its DOS calls, what it printed, what it left on disk.
TEST(DosFilesGuest, WritesReadsListsAndCannotLeaveItsFolder)
{
    ScratchFolder scratch;
    const fs::path folder = scratch.path / "guest";
    fs::create_directory(folder);
    write_text(scratch.path / "secret.txt", "secret");
    fs::copy_file(fs::path(ZEMBO_GUESTS_PATH) / "pc_files.com", folder / "pc_files.com");
    // A second scratch folder for the run itself, apart from the guest's, so that the last check
    // can tell where OUT.TXT was made.
    ScratchFolder work;
    const ProcessRun session = run_zembo(work, {(folder / "pc_files.com").string(), "-x"}, "\ng\n");
    const std::size_t text = session.output.find("Texte affiche par le programme :\n");
    ASSERT_NE(text, std::string::npos) << session.output;
    // 33 is the length of the heading with its line end; the ASSERT above keeps npos out of this
    // sum. The text must match to the very end of the output. The number pairs agree with CF and
    // AX of the calls tested above: "create 00000 00005" is handle 5, "escape 00001 00003" is
    // error 3.
    EXPECT_EQ(session.output.substr(text + 33),
              "create 00000 00005 \r\n"
              "write 00000 00008 \r\n"
              "read 00000 00008 \r\n"
              "a line\r\n"
              "00000 00000 \r\n"
              "escape 00001 00003 \r\n"
              "device 00001 00005 \r\n"
              "list OUT.TXT PC_FILES.COM\r\n"
              "path C:\\PC_FILES.COM\r\n"
              "controls .[31m.\r\n");
    EXPECT_EQ(session.exit_status, 0);
    EXPECT_EQ(file_text(folder / "OUT.TXT"), "a line\r\n");
    EXPECT_EQ(file_text(scratch.path / "secret.txt"), "secret");
    EXPECT_FALSE(fs::exists(work.path / "OUT.TXT")) << "the folder is the guest's, not the current one";
}

}  // namespace
