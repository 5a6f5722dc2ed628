// The -x machine describes itself: CPUID reports a Pentium, RDTSC counts its cycles.
#include "cpu/engine/execute.h"
#include "cpu/x86/families.h"
#include "cpu/x86/forms.h"

namespace {

using x86::X86Instruction;

// "GenuineIntel" in EBX, EDX, ECX; leaf 1: family 5 model 2 stepping 5 (a P54C) with an
// FPU, the time-stamp counter and CMPXCHG8B. A leaf above 1 reads as leaf 1, as Intel
// CPUs answer one beyond their highest.
constexpr Dword MAX_LEAF = 1;
constexpr Dword VENDOR_EBX = 0x756E6547, VENDOR_EDX = 0x49656E69, VENDOR_ECX = 0x6C65746E;
constexpr Dword SIGNATURE = 0x0525;
constexpr Dword FEATURE_FPU = 1u << 0, FEATURE_TSC = 1u << 4, FEATURE_CX8 = 1u << 8;

struct CpuIdentification {
    static void execute(const Op&, Live& s)
    {
        const bool vendor = dword_register(s, reg::AX) == 0;
        set_dword_register(s, reg::AX, vendor ? MAX_LEAF : SIGNATURE);
        set_dword_register(s, reg::BX, vendor ? VENDOR_EBX : 0);
        set_dword_register(s, reg::CX, vendor ? VENDOR_ECX : 0);
        set_dword_register(s, reg::DX, vendor ? VENDOR_EDX : FEATURE_FPU | FEATURE_TSC | FEATURE_CX8);
    }
};

// The guest's clock runs one cycle per instruction: EDX:EAX = the instructions executed
// before this one, which grows with every instruction and never goes back.
struct ReadTimeStamp {
    static void execute(const Op& op, Live& s)
    {
        const std::uint64_t cycles = instructions_executed_before(op);
        set_dword_register(s, reg::AX, static_cast<Dword>(cycles));
        set_dword_register(s, reg::DX, static_cast<Dword>(cycles >> 32));
    }
};

}  // namespace

BlockEnd build_cpuid(const X86Instruction&, Op& op)
{
    op.fn = handler_of<CpuIdentification>;
    return BlockEnd::no;
}

BlockEnd build_rdtsc(const X86Instruction&, Op& op)
{
    op.fn = handler_of<ReadTimeStamp>;
    return BlockEnd::no;
}
