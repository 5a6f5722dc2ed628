; The PC of -x: a loop that counts its rounds in SI and copies the BIOS tick count
; (0040:006C, kept by the ROM's INT 08h) into DI, with the timer left as the BIOS set it.
; However its instructions are run (traced, counted, in a batch), the same count of
; instructions must leave the same SI and DI.
bits 16
org 0x100

        mov ax, 0x40
        mov es, ax
        xor si, si
again:  inc si
        mov di, [es:0x6C]
        jmp again
