; The PC of -x: a wait for a key through INT 16h AH=00h, the key's ASCII code kept in BL,
; then a spin. "p" over the INT is answered by the next key typed.
bits 16
org 0x100

        xor ah, ah
        int 0x16
        mov bl, al
spin:   jmp spin
