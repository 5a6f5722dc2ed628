; End-to-end guest: a loop that never ends, for runs to an offset and for Ctrl+C.
; The interpreter has no JMP; a CMP that sets ZF closes the loop with JZ.
bits 16
org 0x100

again:
        inc ax                  ; 0100  40
        nop                     ; 0101  90
        cmp ax, ax              ; 0102  39 C0
        jz again                ; 0104  74 FA
