#include "cpu/engine/pc_snapshot.h"

#include <cstring>

#include "cpu/engine/pc_state.h"
#include "cpu/x86/pc_interface.h"
#include "cpu/x87/fpu_state.h"
#include "devices/device_state.h"
#include "devices/vga/vga.h"
#include "devices/vga/vga_state_bytes.h"

namespace {

constexpr char MAGIC[4] = {'Z', 'M', 'B', 'X'};
constexpr std::size_t HEADER_BYTES = 6;    // the magic and the version
constexpr std::size_t SECTION_HEADER = 8;  // tag, length

std::uint8_t CpuState::* const saved_flags[9] = {&CpuState::CF, &CpuState::PF, &CpuState::AF,
                                                 &CpuState::ZF, &CpuState::SF, &CpuState::TF,
                                                 &CpuState::IF, &CpuState::DF, &CpuState::OF};

constexpr std::size_t CPU_BYTES = 16 + 4 + 9 + 4 + (6 + 4 + 2 + 4) + 80 + 1;

void save_cpu(std::vector<std::uint8_t>& block)
{
    StateWriter w(block);
    for (std::uint16_t high : register_high)
        w.put(high, 2);
    w.put(ext.FS, 2);
    w.put(ext.GS, 2);
    for (std::uint8_t CpuState::* flag : saved_flags)
        w.put(cpu.*flag != 0 ? 1 : 0, 1);
    w.put(ext.flags_upper_bits, 2);
    w.put(ext.eflags_high, 2);
    w.put(x87_unit.control, 2);
    w.put(x87_unit.status, 2);
    w.put(x87_unit.tags, 2);
    w.put(x87_unit.instruction_pointer, 4);
    w.put(x87_unit.last_opcode, 2);
    w.put(x87_unit.operand_pointer, 4);
    for (long double r : x87_unit.registers) {
        const Extended e = to_extended(r);
        w.put(e.significand, 8);
        w.put(e.sign_exponent, 2);
    }
    w.put(cpu_halted ? 1 : 0, 1);
}

// Checked whole (its length) before it is read: it is taken in last.
void load_cpu(const std::uint8_t* bytes)
{
    StateReader r(bytes, CPU_BYTES);
    for (std::uint16_t& high : register_high)
        high = static_cast<std::uint16_t>(r.get(2));
    ext.FS = static_cast<std::uint16_t>(r.get(2));
    ext.GS = static_cast<std::uint16_t>(r.get(2));
    for (std::uint8_t CpuState::* flag : saved_flags)
        cpu.*flag = r.get(1) != 0 ? 1 : 0;
    ext.flags_upper_bits = static_cast<std::uint16_t>(r.get(2)) & 0x7000;
    ext.eflags_high = static_cast<std::uint16_t>(r.get(2));
    x87_unit.control = static_cast<std::uint16_t>(r.get(2));
    x87_unit.status = static_cast<std::uint16_t>(r.get(2));
    x87_unit.tags = static_cast<std::uint16_t>(r.get(2));
    x87_unit.instruction_pointer = static_cast<std::uint32_t>(r.get(4));
    x87_unit.last_opcode = static_cast<std::uint16_t>(r.get(2));
    x87_unit.operand_pointer = static_cast<std::uint32_t>(r.get(4));
    for (long double& reg : x87_unit.registers) {
        Extended e;
        e.significand = r.get(8);
        e.sign_exponent = static_cast<std::uint16_t>(r.get(2));
        reg = from_extended(e);
    }
    cpu_halted = r.get(1) != 0;
}

std::uint64_t guest_now() { return pc_board != nullptr ? pc_board->clock().now() : 0; }

// The sections of the block, in this order: a section is its tag, its length (dword)
// and its bytes. A part of the machine that joins the snapshot adds a section here.
constexpr char CPU_TAG[4] = {'C', 'P', 'U', ' '};
constexpr char TIME_TAG[4] = {'T', 'I', 'M', 'E'};    // the guest tick the block was saved at
constexpr char VGA_TAG[4] = {'V', 'G', 'A', ' '};     // the VGA's registers, latches, planes, DAC
constexpr char SOUND_TAG[4] = {'S', 'N', 'D', ' '};   // the OPL3, the Sound Blaster, the DMA, the MPU
constexpr char BOARD_TAG[4] = {'B', 'O', 'R', 'D'};   // PIT, PIC, keyboard controller, port B

void begin_section(std::vector<std::uint8_t>& block, const char* tag, std::size_t& length_at)
{
    block.insert(block.end(), tag, tag + 4);
    length_at = block.size();
    StateWriter(block).put(0, 4);
}

void end_section(std::vector<std::uint8_t>& block, std::size_t length_at)
{
    const std::size_t length = block.size() - length_at - 4;
    for (unsigned k = 0; k < 4; ++k)
        block[length_at + k] = static_cast<std::uint8_t>(length >> (8 * k));
}

struct Section {
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
};

// The section with this tag, if the block has it.
Section find_section(const std::uint8_t* bytes, std::size_t size, const char* tag)
{
    std::size_t at = HEADER_BYTES;
    while (at + SECTION_HEADER <= size) {
        const std::size_t length = StateReader(bytes + at + 4, 4).get(4);
        if (length > size - at - SECTION_HEADER)
            return {};
        if (std::memcmp(bytes + at, tag, 4) == 0)
            return {bytes + at + SECTION_HEADER, length};
        at += SECTION_HEADER + length;
    }
    return {};
}

}  // namespace

std::vector<std::uint8_t> pc_snapshot_block()
{
    std::vector<std::uint8_t> block(MAGIC, MAGIC + 4);
    StateWriter(block).put(PC_SNAPSHOT_VERSION, 2);
    std::size_t length_at = 0;
    begin_section(block, CPU_TAG, length_at);
    save_cpu(block);
    end_section(block, length_at);
    begin_section(block, TIME_TAG, length_at);
    StateWriter(block).put(guest_now(), 8);
    end_section(block, length_at);
    if (pc_board != nullptr) {
        begin_section(block, BOARD_TAG, length_at);
        StateWriter out(block);
        pc_board->save(out);
        end_section(block, length_at);
    }
    if (pc_board != nullptr) {
        begin_section(block, SOUND_TAG, length_at);
        StateWriter out(block);
        pc_board->sound().save_state(out, pc_board->clock().now());
        end_section(block, length_at);
    }
    if (pc_vga != nullptr) {
        // The beam's frame origin as it stands now, whenever the picture was last looked at.
        if (pc_board != nullptr)
            pc_board->bring_vga_up_to_date();
        begin_section(block, VGA_TAG, length_at);
        const std::vector<std::uint8_t> vga = vga_state_bytes(*pc_vga);
        block.insert(block.end(), vga.begin(), vga.end());
        end_section(block, length_at);
    }
    return block;
}

bool load_pc_snapshot_block(const std::uint8_t* bytes, std::size_t size)
{
    if (size < HEADER_BYTES || std::memcmp(bytes, MAGIC, 4) != 0 || StateReader(bytes + 4, 2).get(2) != PC_SNAPSHOT_VERSION)
        return false;
    const Section cpu_part = find_section(bytes, size, CPU_TAG);
    const Section time = find_section(bytes, size, TIME_TAG);
    const Section board = find_section(bytes, size, BOARD_TAG);
    const Section vga = find_section(bytes, size, VGA_TAG);
    const Section sound = find_section(bytes, size, SOUND_TAG);
    if (cpu_part.size != CPU_BYTES || time.size != 8 || (pc_board != nullptr && board.bytes == nullptr) ||
        (pc_vga != nullptr && !is_vga_state_size(vga.size)) ||
        (pc_board != nullptr && sound.size != PcSound::STATE_BYTES))
        return false;
    // The devices go on from where they were when the block was saved.
    const auto shift = static_cast<std::int64_t>(guest_now() - StateReader(time.bytes, 8).get(8));
    if (pc_board != nullptr) {
        StateReader in(board.bytes, board.size);
        if (!pc_board->load(in, shift) || !in.complete())
            return false;
    }
    if (pc_board != nullptr) {
        StateReader in(sound.bytes, sound.size);
        pc_board->sound().load_state(in, pc_board->clock().now());
    }
    // The picture is drawn from the VGA's state as it was saved.
    if (pc_vga != nullptr)
        load_vga_state(*pc_vga, vga.bytes, vga.size);
    load_cpu(cpu_part.bytes);
    return true;
}
