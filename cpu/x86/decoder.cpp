/*
 * Turns the bytes at an offset into one X86Instruction with its table row, operands, sizes and
 * validity. decode_x86 drives the work in encoding order: prefixes, opcode, ModRM with its
 * address, then immediates. A single Reader serves all these steps and writes straight into the
 * instruction, so its length is the position in the byte stream and the steps cannot be reordered.
 * An overlong instruction sets a flag rather than breaking off each step. The sizes must be
 * settled before the fields that depend on them are read, and validity is decided last.
 */
#include "cpu/x86/decoder.h"

#include <algorithm>

#include "cpu/x86/opcode_maps.h"
#include "cpu/x87/opcode_map.h"

namespace x86 {
namespace {

using enum Operand;

// Register numbers as the ModRM and SIB bytes encode them.
constexpr std::uint8_t BX = 3, SP = 4, BP = 5, SI = 6, DI = 7;

// Tells from a row's operands whether a ModRM byte follows the opcode. A group row has to name
// such an operand itself, because it is asked before the group is resolved.
bool reads_modrm(Operand kind)
{
    switch (kind) {
    case Eb: case Ew: case Ev: case Gb: case Gw: case Gv: case Sw:
    case M: case Mp: case Ma: case Mq: case Fx:
        return true;
    default:
        return false;
    }
}

bool needs_memory(Operand kind) { return kind == M || kind == Mp || kind == Ma || kind == Mq; }

bool uses_rm(Operand kind) { return kind == Eb || kind == Ew || kind == Ev || kind == Fx || needs_memory(kind); }

// The operand size: the first operand with a size of its own decides; immediates, branch
// displacements and fixed helpers (CL, DX, 1) have none. Without any, the size prefix does.
std::uint8_t operand_size_of(const OpcodeRow& row, bool size_prefix)
{
    // The order of the operands matters. OUT DX,AL skips DX and takes 8 from AL, while MOVZX Gv,Eb
    // stops at Gv and gets 16 or 32, not the 8 of its source.
    for (Operand kind : row.operands) {
        switch (kind) {
        case Eb: case Gb: case Zb: case Xb: case Yb: case AL: case Ob: return 8;
        case Ew: case Gw: case Sw: return 16;
        case none: case Ib: case Ibs: case Iw: case Jb: case CL: case DX: case One: continue;
        default: return size_prefix ? 32 : 16;
        }
    }
    return size_prefix ? 32 : 16;
}

// LOCK is accepted only on a read-modify-write of memory by these operations.
bool lockable(const X86Instruction& instruction)
{
    const OpcodeRow& row = instruction.entry;
    // The first operand is the destination, so ADD reg,mem fails here although it has a memory
    // operand: its memory is read but not written.
    if (!instruction.memory_operand || !uses_rm(row.operands[0]))
        return false;
    switch (row.family) {
    // CMP, like BT below, writes nothing back and so has no update to lock.
    case Family::alu: return row.sub != static_cast<std::uint8_t>(Alu::cmp);
    case Family::unary:
        return row.sub == static_cast<std::uint8_t>(Unary::not_) || row.sub == static_cast<std::uint8_t>(Unary::neg);
    case Family::bit_test: return row.sub != static_cast<std::uint8_t>(BitOp::bt);
    case Family::inc_dec: case Family::xchg: case Family::xadd: case Family::cmpxchg: case Family::cmpxchg8b:
        return true;
    default: return false;
    }
}

// Prefixes may repeat. For REP/REPNE and for the segments the last one wins, while the others are
// merely switched on.
void apply_prefix(Prefixes& prefixes, Prefix prefix)
{
    ++prefixes.count;
    switch (prefix) {
    case Prefix::operand_size: prefixes.operand_size = true; break;
    case Prefix::address_size: prefixes.address_size = true; break;
    case Prefix::lock: prefixes.lock = true; break;
    case Prefix::repne: prefixes.rep = Rep::repne; break;
    case Prefix::rep: prefixes.rep = Rep::rep; break;
    default:
        prefixes.has_segment = true;
        prefixes.segment = static_cast<Segment>(prefix);  // ES..GS share their order
        break;
    }
}

// Consumes instruction bytes; past MAX_LENGTH it reads nothing and marks the instruction.
class Reader {
public:
    Reader(const ByteSource& fetch, X86Instruction& instruction) : fetch_(fetch), instruction_(instruction) {}

    std::uint8_t next()
    {
        // Callers get 0 past the limit and may carry on without a check of their own: length stops
        // growing, so bytes is not overrun, and too_long makes the result invalid in the end.
        if (instruction_.length == MAX_LENGTH) {
            instruction_.too_long = true;
            return 0;
        }
        const std::uint8_t value = fetch_(instruction_.length);
        instruction_.bytes[instruction_.length++] = value;
        return value;
    }

    // size bytes, low byte first.
    std::uint32_t value(unsigned size)
    {
        // The bytes 34 12 give 0x1234.
        std::uint32_t result = 0;
        for (unsigned i = 0; i < size; ++i)
            result |= static_cast<std::uint32_t>(next()) << (8 * i);
        return result;
    }

    void displacement(EffectiveAddress& address, std::uint8_t size)
    {
        address.displacement_size = size;
        // The value is sign-extended from its own size, so a one-byte 0xFE is -2.
        address.displacement = Immediate{size, value(size)}.signed_value();
    }

private:
    // Both are references, so the byte source and the instruction must outlive the Reader.
    const ByteSource& fetch_;
    X86Instruction& instruction_;
};

void decode_address_16(Reader& reader, X86Instruction& instruction)
{
    struct Pair { std::uint8_t base, index; };
    // Indexed by the rm field; these eight fixed pairs are all that 16-bit addressing can express.
    static constexpr Pair pairs[8] = {
        {BX, SI}, {BX, DI}, {BP, SI}, {BP, DI}, {SI, NO_REGISTER}, {DI, NO_REGISTER}, {BP, NO_REGISTER}, {BX, NO_REGISTER},
    };
    EffectiveAddress& address = instruction.address;
    address.base = pairs[instruction.rm()].base;
    address.index = pairs[instruction.rm()].index;
    // The [BP] form without displacement gives up its encoding to the direct address, so plain
    // [BP] has to be written with mod 1 and a displacement of 0.
    if (instruction.mod() == 0 && instruction.rm() == 6) {
        address.base = NO_REGISTER;  // the direct address
        reader.displacement(address, 2);
    } else if (instruction.mod() != 0) {
        reader.displacement(address, instruction.mod() == 1 ? 1 : 2);
    }
    // Tested after the base may have been cleared, so a direct address defaults to DS although its
    // table row names BP.
    address.default_segment = address.base == BP ? Segment::SS : Segment::DS;
}

void decode_address_32(Reader& reader, X86Instruction& instruction)
{
    EffectiveAddress& address = instruction.address;
    address.base = static_cast<std::uint8_t>(instruction.rm());
    // rm 4 does not mean ESP but announces a SIB byte, which then supplies the base. SIB 0x88
    // splits into 2, 1, 0: scale 4, index ECX, base EAX.
    if (instruction.rm() == 4) {
        address.has_sib = true;
        address.sib = reader.next();
        address.scale = static_cast<std::uint8_t>(1u << (address.sib >> 6));
        const std::uint8_t index = (address.sib >> 3) & 7;
        address.index = index == SP ? NO_REGISTER : index;  // ESP is never an index
        address.base = address.sib & 7;
    }
    // Checked after the SIB byte, as its base field can also be 5 and then means the same. The
    // displacement follows the SIB byte in the stream.
    if (instruction.mod() == 0 && address.base == BP) {
        address.base = NO_REGISTER;  // a 32-bit displacement alone, or with the scaled index
        reader.displacement(address, 4);
    } else if (instruction.mod() != 0) {
        reader.displacement(address, instruction.mod() == 1 ? 1 : 4);
    }
    // The base alone decides: EBP as a scaled index still leaves DS.
    address.default_segment = address.base == SP || address.base == BP ? Segment::SS : Segment::DS;
}

// The row that describes the instruction once its ModRM byte is known.
OpcodeRow resolve_group(const OpcodeRow& opcode_row, unsigned reg)
{
    OpcodeRow entry = group_entry(static_cast<Group>(opcode_row.sub), reg);
    // A group row names operands only where they differ from those of its opcode; an empty first
    // operand means it takes them all over.
    if (entry.operands[0] == none)
        entry.operands = opcode_row.operands;
    // Group rows can serve several opcodes, so the opcode comes from the row that led here.
    entry.opcode = opcode_row.opcode;
    return entry;
}

// The immediates in operand order: the first into immediate, the second into immediate2.
void read_immediates(Reader& reader, X86Instruction& instruction, std::uint32_t offset)
{
    const unsigned v_size = instruction.operand_size == 32 ? 4 : 2;
    int filled = 0;
    auto take = [&](unsigned size) {
        // The counter tells the slots apart, so Ap fills both by itself: its offset goes into
        // immediate and its segment into immediate2.
        Immediate& slot = filled++ == 0 ? instruction.immediate : instruction.immediate2;
        slot.size = static_cast<std::uint8_t>(size);
        slot.value = reader.value(size);
    };
    for (Operand kind : instruction.entry.operands) {
        switch (kind) {
        case Ib: case Ibs: case Jb: take(1); break;
        case Iw: take(2); break;
        case Iz: case Jz: take(v_size); break;
        case Ap: take(v_size); take(2); break;  // offset, then segment
        // The address stands in the instruction without a ModRM byte, 2 or 4 bytes long by the
        // address size, not the operand size.
        case Ob: case Ov:
            instruction.memory_operand = true;
            reader.displacement(instruction.address, instruction.address_size / 8);
            break;
        default: break;
        }
        if (kind == Jb || kind == Jz) {
            // A branch counts from the end of the instruction, and length is complete here because
            // the displacement comes last. At offset 0x0100, the 2-byte jump with displacement
            // 0xFE goes to 0x0102 - 2 = 0x0100, itself.
            const std::uint32_t target =
                offset + instruction.length + static_cast<std::uint32_t>(instruction.immediate.signed_value());
            instruction.branch_target = instruction.operand_size == 32 ? target : target & 0xFFFF;
        }
    }
}

// The encodings a real CPU refuses although the row exists.
bool operands_allowed(const X86Instruction& instruction)
{
    for (Operand kind : instruction.entry.operands) {
        if (needs_memory(kind) && !instruction.memory_operand)
            return false;
        // Only ES..GS exist, and MOV cannot load CS.
        if (kind == Sw && (instruction.reg() > 5 || (instruction.opcode == 0x8E && instruction.reg() == 1)))
            return false;
    }
    if (instruction.entry.family == Family::x87 && instruction.x87 == nullptr)
        return false;
    return !instruction.prefixes.lock || lockable(instruction);
}

}  // namespace

// offset is where the instruction starts and serves to compute branch targets; fetch is called
// with positions relative to that start. The caller must check valid before it uses the other
// fields.
X86Instruction decode_x86(const ByteSource& fetch, std::uint32_t offset)
{
    X86Instruction instruction;
    Reader reader(fetch, instruction);

    std::uint8_t byte = reader.next();
    while (!instruction.too_long && one_byte_map[byte].family == Family::prefix) {
        apply_prefix(instruction.prefixes, static_cast<Prefix>(one_byte_map[byte].sub));
        byte = reader.next();
    }
    if (instruction.too_long)
        return instruction;  // fifteen prefixes and no room for an opcode
    // For a two-byte opcode this stays the escape byte, while opcode below comes from the row
    // finally chosen.
    instruction.counted_opcode = byte;
    const OpcodeRow* opcode_row = &one_byte_map[byte];
    if (opcode_row->family == Family::two_byte)
        opcode_row = &two_byte_map[reader.next()];
    instruction.opcode = opcode_row->opcode;
    instruction.entry = *opcode_row;
    instruction.address_size = instruction.prefixes.address_size ? 32 : 16;
    instruction.address.address_size = instruction.address_size;

    // Asks the opcode's own row, since the group's row cannot be chosen until the ModRM byte has
    // been read.
    instruction.has_modrm = std::any_of(opcode_row->operands.begin(), opcode_row->operands.end(), reads_modrm);
    if (instruction.has_modrm) {
        instruction.modrm = reader.next();
        if (opcode_row->family == Family::group)
            instruction.entry = resolve_group(*opcode_row, instruction.reg());
        if (opcode_row->family == Family::x87)
            instruction.x87 = find_x87_form(static_cast<std::uint8_t>(opcode_row->opcode), instruction.modrm);
        if (instruction.mod() != 3) {
            instruction.memory_operand = true;
            if (instruction.address_size == 32)
                decode_address_32(reader, instruction);
            else
                decode_address_16(reader, instruction);
        }
    }
    // Follows the group lookup, which can replace the operands, and precedes the immediates, whose
    // length depends on it.
    instruction.operand_size = operand_size_of(instruction.entry, instruction.prefixes.operand_size);
    read_immediates(reader, instruction, offset);

    EffectiveAddress& address = instruction.address;
    // A prefix overrides the default that the address decoding chose from the base register.
    address.segment = instruction.prefixes.has_segment ? instruction.prefixes.segment : address.default_segment;
    instruction.valid = instruction.entry.valid() && operands_allowed(instruction) && !instruction.too_long;
    return instruction;
}

}  // namespace x86
