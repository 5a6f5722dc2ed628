; End-to-end guest: a few straight-line instructions and a final RET, for stepping,
; skipping, jumping, memory commands and the end of a run.
bits 16
org 0x100

        cmp al, 0x12            ; 0100  3C 12
        mov ax, 0x1234          ; 0102  B8 34 12
        mov bx, 0x5678          ; 0105  BB 78 56
        add ax, bx              ; 0108  01 D8
        nop                     ; 010A  90
        ret                     ; 010B  C3
