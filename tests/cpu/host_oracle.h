// The -x machine's side of the host-CPU oracle tests: random operands and states, one
// real-mode instance run single-stepped or as a decoded block, the host's run of the
// same (in 64-bit mode where the instance means the same there, else in compatibility
// mode), and the comparison of the two.
#pragma once

#include "tests/cpu/differential.h"
#include "tests/cpu/host_cpu.h"

namespace host_oracle {

using namespace differential;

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
