// The -x machine's escape opcodes D8-DF: the CPU forms the memory operand's address and
// hands the instruction to the x87 unit, which shares the machine's memory and AX. The
// form is looked up in the x87 map once, when the block is decoded. The forms of
// native_forms.h run as the same host instruction on the guest's state held in the
// host's x87 (host_stack.h); every other case goes through the form's handler on FpuState.
#include <array>
#include <utility>

#include "cpu/x86/families.h"
#include "cpu/x86/forms.h"
#include "cpu/x87/execute_x87.h"
#include "cpu/x87/guest_x87_memory.h"
#include "cpu/x87/host_stack.h"
#include "cpu/x87/native_forms.h"

namespace {

using x86::X86Instruction;

GuestX87Memory x87_memory;

// op.imm: the escape opcode in bits 0-7, the ModRM in bits 8-15, the 66 prefix in
// bit 16, the form's number in the x87 map in bits 24-31; op.imm2: the opcode's low three
// bits and the ModRM as FNSTENV shows them. Form is the memory operand's form, or void
// for a register form.
template <class Form>
struct Escape {
    static Flow execute(const Op& op, Live& s)
    {
        x87_settle(x87_unit);
        std::uint32_t address = 0;
        if constexpr (!std::is_void_v<Form>)
            address = Form::locate(op, s).linear;
        Word ax = word_register<reg::AX>(s);
        const auto opcode = static_cast<std::uint8_t>(op.imm), modrm = static_cast<std::uint8_t>(op.imm >> 8);
        const std::uint32_t instruction = wrap_address(segment_base[1] + op.ip);
        const bool operand_32 = (op.imm >> 16) & 1;
        execute_x87_form(x87_unit, x87_form_numbered(static_cast<std::uint8_t>(op.imm >> 24)), opcode, modrm,
                         x87_memory, address, ax, instruction, operand_32);
        set_word_register<reg::AX>(s, ax);
        return Flow::next;
    }
};

// The memory operand's bytes in the guest's memory, where the host instruction reads or
// writes them: for a load, when they do not wrap at 1 MB and no watch on reads nor the
// byte map must hear of loads; for a store, when nothing besides memory must hear of it
// (decoded code, the display copy, a watch...).
// Otherwise they go through a copy, byte by byte with the guest's rules, as the handlers'
// accesses do.
template <class Bits>
std::uint8_t* loaded_in_place(std::uint32_t a)
{
    return !load_attributes_marked && a <= GUEST_MEMORY_SIZE - sizeof(Bits) ? guest_memory + a : nullptr;
}

template <class Bits>
std::uint8_t* stored_in_place(std::uint32_t a)
{
    if (a > GUEST_MEMORY_SIZE - sizeof(Bits)) [[unlikely]]
        return nullptr;
    Bits attributes;
    std::memcpy(&attributes, memory_attributes + a, sizeof(Bits));
    return attributes == 0 ? guest_memory + a : nullptr;
}

template <class Bits>
Bits read_operand(std::uint32_t a)
{
    Bits v = 0;
    for (unsigned k = 0; k < sizeof(Bits); ++k)
        v = static_cast<Bits>(v | Bits{x87_memory.read8(a + k)} << (8 * k));
    return v;
}

template <class Bits>
void write_operand(std::uint32_t a, Bits v)
{
    if (std::uint8_t* place = stored_in_place<Bits>(a)) [[likely]] {
        std::memcpy(place, &v, sizeof(Bits));
        return;
    }
    for (unsigned k = 0; k < sizeof(Bits); ++k)
        write_byte(a + k, static_cast<std::uint8_t>(v >> (8 * k)));
}

inline std::uint16_t read_control_word(std::uint32_t a)
{
    if (const std::uint8_t* place = loaded_in_place<std::uint16_t>(a)) [[likely]] {
        std::uint16_t v;
        std::memcpy(&v, place, 2);
        return v;
    }
    return read_operand<std::uint16_t>(a);
}

template <unsigned Bytes>
using OperandBits = std::conditional_t<Bytes == 2, std::uint16_t, std::conditional_t<Bytes == 4, std::uint32_t, std::uint64_t>>;

// A real operand that the handlers load before the operation and the host within it,
// with another outcome: a NaN (the handlers quiet an SNaN first) or an infinity, all ones
// in the exponent, and a denormal (the handlers' load reports DE even beside a NaN).
template <class Bits>
constexpr bool unusual_real(Bits bits)
{
    constexpr auto exponent = static_cast<Bits>(sizeof(Bits) == 4 ? 0x7F800000ull : 0x7FF0000000000000ull);
    const Bits e = bits & exponent;
    return e == exponent || (e == 0 && static_cast<Bits>(bits << 1) != 0);
}

// The guest's instruction as a host instruction: the register forms as they are, a memory
// form with its operand at [RAX] (mod 0, r/m 0).
template <std::uint8_t Opcode, std::uint8_t Modrm>
[[gnu::always_inline]] inline void host_instruction(void* operand)
{
    if constexpr (Modrm >= 0xC0)
        asm volatile(".byte %c0, %c1" : : "i"(Opcode), "i"(Modrm));
    else
        asm volatile(".byte %c0, %c1" : : "i"(Opcode), "i"(Modrm), "a"(operand) : "memory");
}

// The x87 stack as the native forms leave it (x87_full).
template <NativeX87 N>
[[gnu::always_inline]] inline void note_stack(unsigned full)
{
    if constexpr (!N.pushes && N.fills == 0 && N.pops == 0 && N.rotates == 0)
        return;
    if constexpr (N.pushes)
        full = (full << 1) | 1u;
    full |= N.fills;
    full >>= N.pops;
    if constexpr (N.rotates > 0)
        full = (full >> 1) | (full << 7);
    if constexpr (N.rotates < 0)
        full = (full << 1) | (full >> 7);
    x87_full = static_cast<std::uint8_t>(full);
}

// Form: the memory operand's form, or void. Modrm: the guest's for a register form, the
// reg field alone (mod 0, r/m 0) for a memory form.
template <class Form, std::uint8_t Opcode, std::uint8_t Modrm>
struct NativeEscape {
    static constexpr NativeX87 n = native_x87(Opcode, std::is_void_v<Form> ? Modrm : Modrm & 0x38);
    static_assert(n.native);
    using Bits = OperandBits<n.bytes == 0 ? 2 : n.bytes>;

    // The control and status word forms: the last instruction's pointers stay.
    static Flow execute(const Op& op, Live& s)
    {
        std::uint32_t address = 0;
        if constexpr (!std::is_void_v<Form>)
            address = Form::locate(op, s).linear;
        if constexpr (n.access == X87Access::control_word) {
            write_operand<std::uint16_t>(address, x87_unit.control);
            return Flow::next;
        } else if constexpr (n.access == X87Access::status_word) {
            const std::uint16_t status = x87_live ? x87_live_status(x87_unit) : x87_unit.status;
            if constexpr (std::is_void_v<Form>)
                set_word_register<reg::AX>(s, status);
            else
                write_operand<std::uint16_t>(address, status);
            return Flow::next;
        } else {
            static_assert(n.access == X87Access::load_control_word, "the other forms run as native_x87_op");
            if (!x87_live)
                return Escape<Form>::execute(op, s);
            x87_load_control_word(x87_unit, read_control_word(address));
            return Flow::next;
        }
    }

    // The forms on the host's x87 while it is live: false, with nothing done, for the
    // handler's path (a stack fault coming, an unusual real operand, a 32-bit offset past
    // the segment, which that path stops at).
    [[gnu::always_inline]] static bool run(const Op& op, const Live& s)
    {
        std::uint32_t address = 0;
        if constexpr (!std::is_void_v<Form>) {
            if constexpr (form_may_stop<Form>())
                if (Form::offset(op, s) > 0xFFFF) [[unlikely]]
                    return false;
            address = Form::locate(op, s).linear;
        }
        const unsigned full = x87_full;
        if ((full & n.reads) != n.reads || (n.pushes && (full & 0x80u) != 0)) [[unlikely]]
            return false;
        if constexpr (n.trigonometric)
            if (x87_unnormals) [[unlikely]]
                return false;
        // The operand where the host instruction finds it: in place, or in `copy`.
        Bits copy = 0;
        void* operand = &copy;
        if constexpr (n.access == X87Access::load_integer || n.access == X87Access::load_real ||
                      n.access == X87Access::load_value) {
            if (std::uint8_t* place = loaded_in_place<Bits>(address)) [[likely]]
                operand = place;
            else
                copy = read_operand<Bits>(address);
        }
        if constexpr (n.access == X87Access::load_real) {
            Bits bits;
            std::memcpy(&bits, operand, sizeof bits);
            if (unusual_real(bits)) [[unlikely]]
                return false;
        }
        std::uint8_t* stored = nullptr;
        if constexpr (n.access == X87Access::store) {
            stored = stored_in_place<Bits>(address);
            if (stored != nullptr) [[likely]]
                operand = stored;
        }
        x87_unit.instruction_pointer = wrap_address(segment_base[1] + op.ip);
        x87_unit.last_opcode = static_cast<std::uint16_t>(op.imm2);
        if constexpr (!std::is_void_v<Form>)
            x87_unit.operand_pointer = address;
        host_instruction<Opcode, Modrm>(operand);
        if constexpr (n.trigonometric) {
            std::uint16_t status;
            asm volatile("fnstsw %0" : "=m"(status));
            if ((status & fsw::C2) != 0)
                return true;  // out of range: the stack as it was
        }
        note_stack<n>(full);
        if constexpr (n.access == X87Access::store)
            if (stored == nullptr) [[unlikely]]
                write_operand<Bits>(address, copy);
        return true;
    }
};

// The form's handler on FpuState.
template <class Form>
constexpr Handler handlers_path()
{
    if constexpr (std::is_void_v<Form>)
        return handler_of<Escape<void>>;
    else
        return pc_handler<Escape<Form>, Form>();
}

template <class Form, std::uint8_t Opcode, std::uint8_t Modrm>
ZEMBO_HANDLER void native_x87_op(ZEMBO_OP_PARAMS);

// The first native form of a run: the host takes the guest's state, unless it is one
// that the handlers must see first.
template <class Form, std::uint8_t Opcode, std::uint8_t Modrm>
ZEMBO_HANDLER void native_x87_going_live(ZEMBO_OP_PARAMS)
{
    if (x87_go_live(x87_unit))
        ZEMBO_MUSTTAIL return native_x87_op<Form, Opcode, Modrm>(op, ZEMBO_PARAM_NAMES);
    ZEMBO_MUSTTAIL return handlers_path<Form>()(op, ZEMBO_PARAM_NAMES);
}

// A native form's handler: it calls nothing on its way, so that it needs no stack frame
// of its own; the rare ways go on as other handlers.
template <class Form, std::uint8_t Opcode, std::uint8_t Modrm>
ZEMBO_HANDLER void native_x87_op(ZEMBO_OP_PARAMS)
{
    if (!x87_live) [[unlikely]]
        ZEMBO_MUSTTAIL return native_x87_going_live<Form, Opcode, Modrm>(op, ZEMBO_PARAM_NAMES);
    if (!NativeEscape<Form, Opcode, Modrm>::run(*op, ZEMBO_LIVE_PARAMS)) [[unlikely]]
        ZEMBO_MUSTTAIL return handlers_path<Form>()(op, ZEMBO_PARAM_NAMES);
    ZEMBO_MUSTTAIL return op[1].fn(op + 1, ZEMBO_PARAM_NAMES);
}

// The control and status word forms run as instructions; the others as their own handler.
template <class Form, std::uint8_t Opcode, std::uint8_t Modrm>
constexpr Handler native_handler()
{
    constexpr X87Access access = NativeEscape<Form, Opcode, Modrm>::n.access;
    if constexpr (access == X87Access::control_word || access == X87Access::status_word ||
                  access == X87Access::load_control_word) {
        if constexpr (std::is_void_v<Form>)
            return handler_of<NativeEscape<void, Opcode, Modrm>>;
        else
            return pc_handler<NativeEscape<Form, Opcode, Modrm>, Form>();
    } else {
        return native_x87_op<Form, Opcode, Modrm>;
    }
}

constexpr unsigned REGISTER_FORMS = 8 * 64;

template <std::size_t K>
constexpr Handler register_handler()
{
    constexpr auto opcode = static_cast<std::uint8_t>(0xD8 + K / 64), modrm = static_cast<std::uint8_t>(0xC0 + K % 64);
    if constexpr (native_x87(opcode, modrm).native)
        return native_handler<void, opcode, modrm>();
    else
        return nullptr;
}

template <std::size_t... K>
constexpr std::array<Handler, REGISTER_FORMS> register_handlers(std::index_sequence<K...>)
{
    return {register_handler<K>()...};
}

constexpr std::array<Handler, REGISTER_FORMS> native_register_handlers =
    register_handlers(std::make_index_sequence<REGISTER_FORMS>());

// The memory forms by opcode and reg field, for one address form.
constexpr unsigned MEMORY_FORMS = 8 * 8;

template <class Form, std::size_t K>
constexpr Handler memory_handler()
{
    constexpr auto opcode = static_cast<std::uint8_t>(0xD8 + K / 8), modrm = static_cast<std::uint8_t>((K % 8) << 3);
    if constexpr (native_x87(opcode, modrm).native)
        return native_handler<Form, opcode, modrm>();
    else
        return nullptr;
}

template <class Form, std::size_t... K>
constexpr std::array<Handler, MEMORY_FORMS> memory_handlers(std::index_sequence<K...>)
{
    return {memory_handler<Form, K>()...};
}

template <class Form>
constexpr std::array<Handler, MEMORY_FORMS> native_memory_handlers =
    memory_handlers<Form>(std::make_index_sequence<MEMORY_FORMS>());

}  // namespace

BlockEnd build_x87(const X86Instruction& insn, Op& op)
{
    if (insn.x87 == nullptr)
        return build_invalid(insn, op);
    op.imm = static_cast<std::uint32_t>(insn.opcode & 0xFF) | (std::uint32_t{insn.modrm} << 8) |
             (insn.prefixes.operand_size ? 1u << 16 : 0u) | std::uint32_t{x87_form_number(*insn.x87)} << 24;
    // What FNSTENV reports as the last opcode, for the native forms.
    op.imm2 = ((insn.opcode & 7u) << 8) | insn.modrm;
    const unsigned opcode = (insn.opcode & 0xFF) - 0xD8u;
    if (!insn.memory_operand) {
        const Handler native = native_x87_forms ? native_register_handlers[opcode * 64 + (insn.modrm & 0x3Fu)] : nullptr;
        op.fn = native != nullptr ? native : handler_of<Escape<void>>;
        return BlockEnd::no;
    }
    const unsigned slot = opcode * 8 + ((insn.modrm >> 3) & 7u);
    op.fn = with_pc_rm<Byte>(insn, op, [slot]<class Form>() -> Handler {
        if constexpr (Form::in_memory) {
            const Handler native = native_x87_forms ? native_memory_handlers<Form>[slot] : nullptr;
            return native != nullptr ? native : pc_handler<Escape<Form>, Form>();
        } else {
            return nullptr;
        }
    });
    return op.fn == nullptr ? build_invalid(insn, op) : BlockEnd::no;
}
