; End-to-end guest: an instruction the interpreter does not know (HLT) after a move,
; then an increment and a RET for the run that skips it.
bits 16
org 0x100

        mov ax, 0x0001          ; 0100  B8 01 00
        hlt                     ; 0103  F4: unknown, the run stops here
        inc ax                  ; 0104  40
        ret                     ; 0105  C3
