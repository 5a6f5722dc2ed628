; End-to-end guest: a short counted loop whose bytes the console's "e" changes after a run
; has decoded them; an unknown opcode at the end hands control back to the console.
bits 16
org 0x100

        mov cx, 3               ; 0100  B9 03 00
again:
        inc ax                  ; 0103  40: "e" makes it 48, DEC AX
        inc bx                  ; 0104  43: "e" makes it 4B, DEC BX
        dec cx                  ; 0105  49
        jnz again               ; 0106  75 FB
        hlt                     ; 0108  F4: unknown, back to the console
