/*
 * Sets every register and flag for a fresh program and rebuilds parity_table, where entry 3 (two 1
 * bits) is 1.
 */
#include "cpu/engine/cpu_state.h"

void cpu_reset()
{
    cpu.AX = cpu.BX = cpu.CX = cpu.DX = cpu.BP = cpu.SI = cpu.DI = 0;
    cpu.SP = 0xFFFE;
    cpu.DS = cpu.ES = cpu.SS = cpu.CS = LOAD_SEGMENT;
    cpu.IP = 0x0100;
    for (int n = 0; n < 256; ++n)
        parity_table[n] = (std::popcount(static_cast<unsigned>(n)) % 2 == 0) ? 1 : 0;
    cpu.IF = cpu.TF = cpu.OF = cpu.CF = cpu.SF = cpu.DF = cpu.AF = 0;
    cpu.PF = 1;  // the flags of a zero result
    cpu.ZF = 1;
}
