; End-to-end guest: a loop of 32 instructions, the longest decoded block, for counts that
; end at any instruction of a block.
bits 16
org 0x100

again:
        times 30 inc ax         ; 0100-011D  40
        cmp ax, ax              ; 011E  39 C0
        jz again                ; 0120  74 DE
