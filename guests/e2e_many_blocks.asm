; End-to-end guest: 30,000 blocks of one instruction each (a JZ to the next instruction)
; in a row, then RET: about as many decoded blocks as a guest of 60 KB can make.
bits 16
org 0x100

        cmp ax, ax              ; ZF = 1: each JZ is taken, to the next one
%rep 30000
        jz $+2                  ; 74 00
%endrep
        ret
