// What the host-CPU oracle tests share: the integer forms of the opcode maps the host
// judges and random register instances of them, random operands and states, one
// real-mode instance run on the -x machine single-stepped or as a decoded block, the
// host's run of the same (in 64-bit mode where the instance means the same there, else
// in compatibility mode), and the comparison of the two.
#pragma once

#include "cpu/x86/opcode_maps.h"
#include "tests/cpu/differential.h"
#include "tests/cpu/host_cpu.h"

namespace host_oracle {

using namespace differential;
using x86::Operand;

// --- The forms compared ---

inline bool oracle_family(Family f, std::uint8_t sub)
{
    using enum Family;
    switch (f) {
    case alu: case test: case inc_dec: case unary: case shift: case double_shift: case imul: case mov: case extend:
    case xchg: case xadd: case cmpxchg: case setcc: case convert: case bit_test: case bit_scan:
    case bswap: case nop: case bcd: case salc:
        return true;
    case flag:  // CLI and STI are the host's to refuse
        return sub != static_cast<std::uint8_t>(x86::FlagOp::cli) && sub != static_cast<std::uint8_t>(x86::FlagOp::sti);
    default: return false;
    }
}

// A register operand that is SP or ESP, or a segment or memory operand.
inline bool reaches_beyond_registers(const x86::X86Instruction& insn)
{
    const unsigned low = insn.counted_opcode == 0x0F ? insn.opcode & 7 : insn.counted_opcode & 7;
    for (Operand kind : insn.entry.operands)
        switch (kind) {
        case Operand::Ew: case Operand::Ev: if (insn.rm() == 4) return true; break;
        case Operand::Gw: case Operand::Gv: if (insn.reg() == 4) return true; break;
        case Operand::Zv: if (low == 4) return true; break;
        case Operand::Sw: case Operand::Ob: case Operand::Ov: case Operand::M: case Operand::Mp: case Operand::Ma:
        case Operand::Mq: return true;
        default: break;
        }
    return insn.memory_operand;
}

struct OracleForm {
    std::string name;
    Bytes opcode;  // one byte, or 0F and one
    int reg;       // the group entry's reg field, or -1
};

inline std::vector<OracleForm> oracle_forms()
{
    std::vector<OracleForm> forms;
    auto add = [&](const x86::OpcodeRow& row, const Bytes& opcode) {
        if (row.family == Family::group) {
            for (unsigned reg = 0; reg < 8; ++reg) {
                const x86::OpcodeRow& entry = x86::group_entry(static_cast<x86::Group>(row.sub), reg);
                if (entry.valid() && oracle_family(entry.family, entry.sub))
                    forms.push_back({std::string(entry.mnemonic) + " " + hex_bytes(opcode) + "/" + std::to_string(reg),
                                     opcode, static_cast<int>(reg)});
            }
        } else if (row.valid() && oracle_family(row.family, row.sub)) {
            forms.push_back({std::string(row.mnemonic) + " " + hex_bytes(opcode), opcode, -1});
        }
    };
    for (unsigned op = 0; op < 256; ++op) {
        if (x86::one_byte_map[op].family == Family::two_byte) {
            for (unsigned op2 = 0; op2 < 256; ++op2)
                add(x86::two_byte_map[op2], {0x0F, static_cast<std::uint8_t>(op2)});
        } else {
            add(x86::one_byte_map[op], {static_cast<std::uint8_t>(op)});
        }
    }
    return forms;
}

// An instance with a register ModRM (the group's reg field kept) and random immediates.
inline Bytes register_instance(const OracleForm& f, bool operand_32, std::mt19937& random)
{
    Bytes b;
    if (operand_32)
        b.push_back(0x66);
    b.insert(b.end(), f.opcode.begin(), f.opcode.end());
    const std::size_t m = b.size();
    while (b.size() < x86::MAX_LENGTH)
        b.push_back(static_cast<std::uint8_t>(random()));
    b[m] |= 0xC0;
    if (f.reg >= 0)
        b[m] = static_cast<std::uint8_t>((b[m] & ~0x38) | f.reg << 3);
    b.resize(decoded(b).length);
    return b;
}

// Whether Intel leaves this instance's result undefined.
inline bool result_undefined(const x86::X86Instruction& insn, const Registers& s)
{
    const Family f = insn.entry.family;
    if (f == Family::double_shift && insn.operand_size == 16 && shift_count(insn, s) > 16)
        return true;
    return f == Family::bswap && insn.operand_size == 16;
}

// BSF and BSR of zero leave the destination undefined.
inline unsigned undefined_register(const x86::X86Instruction& insn, const Registers& s)
{
    if (insn.entry.family != Family::bit_scan)
        return 8;
    const std::uint32_t source = insn.operand_size == 16 ? s.r[insn.rm()] & 0xFFFF : s.r[insn.rm()];
    return source == 0 ? insn.reg() : 8;
}

// --- Running them ---

inline std::uint32_t random_operand(std::mt19937& random)
{
    static const std::uint32_t edges[] = {0, 1, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    switch (random() % 5) {
    case 0: return edges[random() % std::size(edges)];
    case 1: return random() & 0xFF;
    case 2: return random() & 0xFFFF;
    default: return static_cast<std::uint32_t>(random());
    }
}

inline constexpr std::uint32_t DF = 0x400;

inline Registers random_registers(std::mt19937& random)
{
    Registers s{};
    for (unsigned n = 0; n < 8; ++n)
        s.r[n] = random_operand(random);
    s.r[4] = 0x1000;
    s.seg[0] = 0x2000, s.seg[1] = CODE_SEGMENT, s.seg[2] = 0x3000, s.seg[3] = 0x1000, s.seg[4] = 0x4000, s.seg[5] = 0x5000;
    s.ip = CODE_IP;
    s.eflags = 2 | (random() & (flag::STATUS | DF));
    return s;
}

// Runs the real-mode bytes on the -x machine from s; false when it stopped.
inline bool run_here(const Bytes& code, const Registers& s, Registers& after)
{
    set_our_registers(s);
    for (std::size_t i = 0; i < code.size(); ++i)
        guest_memory[linear_address(cpu.CS, cpu.IP) + i] = code[i];
    testing::internal::CaptureStdout();
    const bool ran = run_ours();
    testing::internal::GetCapturedStdout();
    after = our_registers();
    return ran;
}

// The same through the run engine, as a decoded block ended by HLT; false when the
// block did not run to its HLT (an interrupt raised).
inline bool run_in_engine(const Bytes& code, const Registers& s, Registers& after)
{
    set_our_registers(s);
    for (std::size_t i = 0; i < code.size(); ++i)
        guest_memory[linear_address(cpu.CS, cpu.IP) + i] = code[i];
    guest_memory[linear_address(cpu.CS, cpu.IP) + code.size()] = 0xF4;
    forget_decoded_code();
    cpu_halted = false;
    testing::internal::CaptureStdout();
    for (int entries = 0; entries < 4 && !cpu_halted && messages_on == 0; ++entries)
        run_engine(100);
    testing::internal::GetCapturedStdout();
    after = our_registers();
    const bool ran = cpu_halted && after.ip == CODE_IP + code.size() + 1;
    cpu_halted = false;
    after.ip = static_cast<std::uint16_t>(after.ip - 1);
    return ran;
}

inline host_cpu::State host_state(const Registers& s)
{
    host_cpu::State h{};
    std::copy(std::begin(s.r), std::end(s.r), h.r);
    h.eflags = s.eflags;
    return h;
}

// What differs between the two, or an empty string.
inline std::string compare(const Registers& ours, const host_cpu::State& host, std::uint32_t compared_flags, unsigned skip_register)
{
    std::string why;
    for (unsigned n = 0; n < 8; ++n)
        if (n != 4 && n != skip_register && ours.r[n] != host.r[n])
            why += std::string(REGISTER_NAMES[n]) + " " + hex(ours.r[n], 8) + " against " + hex(host.r[n], 8) + "; ";
    if ((ours.eflags & compared_flags) != (host.eflags & compared_flags))
        why += "FLAGS " + hex(ours.eflags & compared_flags, 8) + " against " + hex(host.eflags & compared_flags, 8) + "; ";
    return why;
}

// The instances run natively, one after another: in 64-bit mode when each has its
// meaning there, else in compatibility mode with ESP on the region's stack (and put back
// after: the comparison leaves it out). False when the host can run them in neither.
inline bool run_on_host(host_cpu::HostCpu& host, const std::vector<Bytes>& real_mode, host_cpu::State& s)
{
    Bytes native;
    bool in_64_bit_mode = true;
    for (const Bytes& instance : real_mode) {
        const std::optional<Bytes> b = host_cpu::for_64_bit_mode(instance);
        if (!b)
            in_64_bit_mode = false;
        else
            native.insert(native.end(), b->begin(), b->end());
    }
    if (in_64_bit_mode) {
        host.run(native, s);
        return true;
    }
    if (!host_cpu::HostCpu::compatibility_mode_works())
        return false;
    native.clear();
    for (const Bytes& instance : real_mode) {
        const std::optional<Bytes> b = host_cpu::for_compatibility_mode(instance);
        if (!b)
            return false;
        native.insert(native.end(), b->begin(), b->end());
    }
    const std::uint32_t esp = s.r[4];
    s.r[4] = host.stack_address();
    const bool ran = !host.run_compatible(native, s);
    s.r[4] = esp;
    return ran;
}

class HostCpuOracle : public testing::Test {
protected:
    void SetUp() override
    {
        if (!host.ok())
            GTEST_SKIP() << "no executable page below 2 GB: nothing compared";
        reset_ours(17);
    }
    void TearDown() override { machine_kind = MachineKind::subset; }

    host_cpu::HostCpu host;
};

}  // namespace host_oracle
