// The x87 loop of guests/bench_x87_loop.asm as native code: the same eleven instructions a
// pass (FILD m16, FMUL ST,ST, FADD ST,ST1, FSQRT, FMUL m32, FISTP m16, MOV AX,[r], AND,
// MOV [v],AX, DEC, JNZ) on the host, as the floor the engine's figure for that guest is
// set against. Prints instructions per second and nanoseconds per instruction, the best
// of a few runs of a million passes.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>

namespace {

constexpr unsigned PASSES = 1000000;
constexpr unsigned INSTRUCTIONS_PER_PASS = 11;

double seconds_for_passes()
{
    std::int16_t v = 1234, r = 0;
    const float k = 1.0f;
    std::uint32_t count = PASSES;
    const auto start = std::chrono::steady_clock::now();
    asm volatile(
        "fld1\n"
        "1:\n\t"
        "filds %[v]\n\t"
        "fmul %%st(0), %%st\n\t"
        "fadd %%st(1), %%st\n\t"
        "fsqrt\n\t"
        "fmuls %[k]\n\t"
        "fistps %[r]\n\t"
        "movw %[r], %%ax\n\t"
        "andw $0x3FFF, %%ax\n\t"
        "movw %%ax, %[v]\n\t"
        "decl %[count]\n\t"
        "jnz 1b\n\t"
        "fstp %%st(0)"
        : [v] "+m"(v), [r] "+m"(r), [count] "+r"(count)
        : [k] "m"(k)
        : "eax", "cc", "memory");
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

}  // namespace

int main()
{
    double best = 1e9;
    for (int run = 0; run < 5; ++run)
        best = std::min(best, seconds_for_passes());
    const double instructions = double{PASSES} * INSTRUCTIONS_PER_PASS;
    std::printf("%-40s %6.0f M instructions/s, %.2f ns each\n", "native code, the x87 loop's arithmetic",
                instructions / best / 1e6, best / instructions * 1e9);
    return 0;
}
