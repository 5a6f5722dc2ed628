/*
 * Decodes one instruction from guest memory and writes it as text for the x86 decoder's
 * instruction set. decode_x86_at hands the decoder a byte reader; x86_instruction_text takes the
 * result and joins prefixes, mnemonic and operands in that order. The opcode row drives the
 * operands: operand_text handles one Operand kind at a time and passes memory forms on to rm_text,
 * memory_text or x87_operands. x86_statistics_name works from the row alone, so it keeps the
 * notation where only a decoded instruction could tell the size.
 */
#include "debugger/disasm/x86_text.h"

#include <algorithm>
#include <cstring>

#include "debugger/disasm/instruction_text.h"
#include "cpu/engine/memory.h"
#include "cpu/x86/opcode_maps.h"
#include "cpu/x87/opcode_map.h"

namespace {

using namespace x86;
using enum Operand;

const char* const byte_names[8] = {"AL", "CL", "DL", "BL", "AH", "CH", "DH", "BH"};
const char* const word_names[8] = {"AX", "CX", "DX", "BX", "SP", "BP", "SI", "DI"};
const char* const dword_names[8] = {"EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI"};
// The two fillers keep a 3-bit reg field of 6 or 7 inside the table.
const char* const segment_names[8] = {"ES", "CS", "SS", "DS", "FS", "GS", "??", "??"};

// Indexed by Operand.
const char* const notation[] = {
    "",   "Eb", "Ew", "Ev", "Gb", "Gw", "Gv", "Sw", "Ib", "Ibs", "Iw", "Iz", "Jb", "Jz",
    "M",  "Mp", "Ma", "Mq", "Ap", "Ob", "Ov", "Zb", "Zv", "Xb",  "Xv", "Yb", "Yv",
    "AL", "CL", "DX", "eAX", "1", "ES", "CS", "SS", "DS", "FS",  "GS", "",
};
// Fx has to stay the last Operand, and a new kind needs its entry in notation. The check compares
// only the count, so the order must be kept in step by hand.
static_assert(sizeof notation / sizeof notation[0] == static_cast<std::size_t>(Fx) + 1);

// size is in bits, and any value but 8 or 16 selects the 32-bit names. hex_of_size and
// size_keyword count in bytes instead.
const char* register_name(unsigned number, unsigned size)
{
    return size == 8 ? byte_names[number] : size == 16 ? word_names[number] : dword_names[number];
}

// The text of a "16-bit|32-bit" name pair for the given choice.
std::string pick_name(const char* names, bool second)
{
    // "A|B" gives "A" for false and "B" for true; a name without a bar serves both.
    const char* bar = std::strchr(names, '|');
    if (bar == nullptr)
        return names;
    return second ? std::string(bar + 1) : std::string(names, bar);
}

std::string hex_of_size(std::uint32_t value, unsigned bytes) { return hex_digits(value, static_cast<int>(2 * bytes)); }

std::string displacement_text(const EffectiveAddress& address, bool after_register)
{
    if (address.displacement_size == 0)
        return "";
    // Cuts a sign-extended displacement back to its stored width: -2 with size 1 is masked with FF
    // and prints "FE". Four bytes need their own case because shifting a 32-bit value by 32 is
    // undefined.
    const std::uint32_t mask = address.displacement_size == 4 ? 0xFFFFFFFFu : (1u << (8 * address.displacement_size)) - 1;
    const std::string digits = hex_of_size(static_cast<std::uint32_t>(address.displacement) & mask, address.displacement_size);
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + std::string.
    return after_register ? std::string(1, '+') += digits : digits;
}

// Joins base, index and displacement with "+" only where something stands before them. Base EBX,
// index ESI, scale 4 and a one-byte displacement of 10 hex give "[EBX+ESI*4+10]"; a displacement
// alone gives "[1234]".
std::string memory_text(const X86Instruction& instruction)
{
    const EffectiveAddress& address = instruction.address;
    const unsigned register_size = address.address_size;
    std::string inside;
    if (address.base != NO_REGISTER)
        inside = register_name(address.base, register_size);
    if (address.index != NO_REGISTER) {
        if (!inside.empty())
            inside += '+';
        inside += register_name(address.index, register_size);
        if (address.scale > 1)
            inside += '*' + std::to_string(address.scale);
    }
    inside += displacement_text(address, !inside.empty());
    // The segment appears only when a prefix names one; a default segment is left out.
    const std::string segment = instruction.prefixes.has_segment
        ? std::string(segment_names[static_cast<unsigned>(address.segment)]) + ":"
        : "";
    return "[" + segment + inside + "]";
}

// Takes a size in bytes. The default is meant for the ten-byte x87 operands, so any other unlisted
// size would also read "TWORD ".
const char* size_keyword(unsigned bytes)
{
    switch (bytes) {
    case 1: return "BYTE ";
    case 2: return "WORD ";
    case 4: return "DWORD ";
    case 8: return "QWORD ";
    default: return "TWORD ";
    }
}

// A memory operand shows its size unless a register operand of the same size implies it.
bool size_implied(const OpcodeRow& entry)
{
    // In this family the register operand does not settle the size of the memory operand, so the
    // keyword stays.
    if (entry.family == Family::extend)
        return false;
    for (Operand kind : entry.operands)
        switch (kind) {
        // CL and DX are not in this list: a shift count in CL says nothing about the width of the
        // memory it shifts, so that operand keeps its keyword.
        case Gb: case Gw: case Gv: case Sw: case AL: case eAX: case Zb: case Zv: return true;
        default: break;
        }
    return false;
}

std::string rm_text(const X86Instruction& instruction, Operand kind)
{
    // Ev follows the instruction's operand size. The value is in bits, hence the division by 8 for
    // the keyword below.
    const unsigned size = kind == Eb ? 8 : kind == Ew ? 16 : instruction.operand_size;
    if (!instruction.memory_operand)
        return register_name(instruction.rm(), size);
    std::string keyword;
    if (kind == Mq)
        keyword = size_keyword(8);
    else if (kind == Mp && (instruction.entry.family == Family::jmp || instruction.entry.family == Family::call))
        keyword = "FAR ";
    else if ((kind == Eb || kind == Ew || kind == Ev) && !size_implied(instruction.entry))
        keyword = size_keyword(size / 8);
    return keyword + memory_text(instruction);
}

// The memory operand's size keyword; none for the environment and the whole state,
// whose size the instruction implies ("FLDENV [BX]").
const char* x87_size_keyword(X87Operand operand)
{
    switch (operand) {
    case X87Operand::m16int: case X87Operand::m2byte: return size_keyword(2);
    case X87Operand::m32int: case X87Operand::m32real: return size_keyword(4);
    case X87Operand::m64int: case X87Operand::m64real: return size_keyword(8);
    case X87Operand::m80real: case X87Operand::m80bcd: return size_keyword(10);
    default: return "";
    }
}

// Reached through the Fx operand kind and reads instruction.x87 unchecked, so that pointer must be
// set. In the register forms rm is the stack register's number: st0_sti with rm 3 gives "ST0,ST3".
std::string x87_operands(const X86Instruction& instruction)
{
    const X87Operand operand = instruction.x87->operand;
    const std::string sti = "ST" + std::to_string(instruction.rm());
    if (instruction.memory_operand)
        return x87_size_keyword(operand) + memory_text(instruction);
    switch (operand) {
    case X87Operand::st0_sti: return "ST0," + sti;
    case X87Operand::sti_st0: return sti + ",ST0";
    case X87Operand::sti: return sti;
    case X87Operand::ax: return "AX";
    default: return "";
    }
}

std::string signed_byte(std::uint32_t value)
{
    // Expects the byte as stored, not sign-extended: FE prints "-02", 05 prints "+05".
    const bool negative = value >= 0x80;
    std::string text(1, negative ? '-' : '+');
    return text += hex_digits(negative ? 256 - value : value, 2);
}

std::string operand_text(const X86Instruction& instruction, Operand kind, const Immediate& immediate)
{
    // The register number sits in the low three bits of the opcode byte itself. After 0F that is
    // the second byte, held in opcode; otherwise it is counted_opcode, where 43 gives 3, BX or
    // EBX.
    const unsigned low_bits = instruction.counted_opcode == 0x0F ? instruction.opcode & 7 : instruction.counted_opcode & 7;
    switch (kind) {
    case Eb: case Ew: case Ev: case M: case Mp: case Ma: case Mq: return rm_text(instruction, kind);
    case Gb: return register_name(instruction.reg(), 8);
    case Gw: return register_name(instruction.reg(), 16);
    case Gv: return register_name(instruction.reg(), instruction.operand_size);
    case Sw: return segment_names[instruction.reg()];
    case Ib: case Iw: case Iz: return hex_of_size(immediate.value, immediate.size);
    case Ibs: return signed_byte(immediate.value);
    case Jb: case Jz: return hex_digits(instruction.branch_target, instruction.operand_size == 32 ? 8 : 4);
    // A far address uses both immediates, the second one being the segment, which prints first.
    case Ap: return hex_digits(instruction.immediate2.value, 4) + ":" + hex_of_size(immediate.value, immediate.size);
    case Ob: case Ov: return memory_text(instruction);
    case Zb: return register_name(low_bits, 8);
    case Zv: return register_name(low_bits, instruction.operand_size);
    case eAX: return register_name(0, instruction.operand_size);
    case Fx: return x87_operands(instruction);
    // String operands are implied by the mnemonic; the empty text makes the caller skip them
    // without a comma.
    case Xb: case Xv: case Yb: case Yv: case none: return "";
    default: return notation[static_cast<unsigned>(kind)];  // AL CL DX 1 and the segment registers
    }
}

// Lets x86_instruction_text count the immediates, so that an instruction with two of them, such as
// ENTER, gets the second value for its second operand.
bool takes_immediate(Operand kind)
{
    return kind == Ib || kind == Ibs || kind == Iw || kind == Iz || kind == Ap;
}

// What the prefixes add in front: LOCK, the repeat, and the segment of a string source.
std::string prefix_text(const X86Instruction& instruction)
{
    const Prefixes& prefixes = instruction.prefixes;
    const OpcodeRow& entry = instruction.entry;
    std::string text = prefixes.lock ? "LOCK " : "";
    if (entry.family == Family::string && prefixes.rep != Rep::none) {
        const auto op = static_cast<StringOp>(entry.sub);
        // Only the comparing string instructions also end on the zero flag, so the same prefix
        // reads REPE for them and REP for the others.
        const bool compares = op == StringOp::cmps || op == StringOp::scas;
        text += prefixes.rep == Rep::repne ? "REPNE " : compares ? "REPE " : "REP ";
    }
    // DS:SI can take another segment; ES:DI cannot.
    const bool reads_ds_si = entry.family == Family::xlat ||
        std::any_of(entry.operands.begin(), entry.operands.end(), [](Operand k) { return k == Xb || k == Xv; });
    // The memory operand of these instructions is not printed, so an override has to stand before
    // the mnemonic, as in "REP ES MOVSB".
    if (prefixes.has_segment && reads_ds_si)
        text += std::string(segment_names[static_cast<unsigned>(prefixes.segment)]) + " ";
    return text;
}

}  // namespace

x86::X86Instruction decode_x86_at(std::uint16_t segment, std::uint16_t offset)
{
    const x86::ByteSource fetch = [segment, offset](unsigned k) {
        // With offset FFFF and k = 1 the cast gives 0000.
        return read_byte(linear_address(segment, static_cast<std::uint16_t>(offset + k)));
    };
    return x86::decode_x86(fetch, offset);
}

std::string x86_instruction_text(const X86Instruction& instruction)
{
    if (!instruction.valid)
        return "??";
    const OpcodeRow& entry = instruction.entry;
    const bool loop_family = entry.family == Family::loop;
    std::string text = prefix_text(instruction);
    // An x87 instruction brings its own mnemonic. For the others the operand size picks from the
    // name pair, except in the loop family, whose counter register follows the address size.
    text += instruction.x87 != nullptr
        ? std::string(instruction.x87->mnemonic)
        : pick_name(entry.mnemonic, loop_family ? instruction.address_size == 32 : instruction.operand_size == 32);

    std::string operands;
    int immediates = 0;
    for (Operand kind : entry.operands) {
        // The choice is made before the count goes up, so the first immediate operand gets
        // immediate and a later one immediate2.
        const Immediate& immediate = immediates == 0 ? instruction.immediate : instruction.immediate2;
        if (takes_immediate(kind))
            ++immediates;
        const std::string part = operand_text(instruction, kind, immediate);
        if (!part.empty())
            operands += (operands.empty() ? "" : ",") + part;
    }
    // LOOP counts ECX under the address-size prefix; JECXZ says so by its name.
    if (loop_family && instruction.address_size == 32 && entry.sub != static_cast<std::uint8_t>(Loop::jcxz))
        operands += ",ECX";
    return operands.empty() ? text : text + " " + operands;
}

std::string x86_statistics_name(std::uint8_t counted_opcode)
{
    const OpcodeRow& row = one_byte_map[counted_opcode];
    std::string name = row.mnemonic;
    // No operand size is known here, so both names of a pair are kept, parted by "/".
    if (const std::size_t bar = name.find('|'); bar != std::string::npos)
        name[bar] = '/';
    std::string operands;
    for (Operand kind : row.operands) {
        std::string part = notation[static_cast<unsigned>(kind)];
        // These two kinds become the register in the opcode's low bits: B3 has 3 there and names
        // "BL", while 43 names "eBX", the small "e" leaving open whether it is BX or EBX.
        if (kind == Zb)
            part = byte_names[counted_opcode & 7];
        else if (kind == Zv)
            part = std::string("e") + word_names[counted_opcode & 7];
        if (!part.empty())
            operands += (operands.empty() ? "" : ",") + part;
    }
    return operands.empty() ? name : name + " " + operands;
}

std::string service_name(unsigned service)
{
    const bool dos = service >= 0x20 && service <= 0x2F;
    return std::string(dos ? "DOS" : "BIOS") + " INT " + hex_digits(service, 2);
}
