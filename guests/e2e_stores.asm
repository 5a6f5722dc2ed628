; End-to-end guest: a STOSW loop that fills 1586:0200-0207, a store of a value the byte
; already holds, and an INT that changes nothing, for watches and "proceed".
bits 16
org 0x100

        mov di, 0x0200          ; 0100  BF 00 02
        mov ax, 0x1234          ; 0103  B8 34 12
again:
        stosw                   ; 0106  AB
        cmp di, 0x0208          ; 0107  81 FF 08 02
        jnz again               ; 010B  75 F9
        db 0x88, 0x06, 0x00, 0x02  ; 010D  MOV [0200],AL (nasm would choose A2)
        int 0x21                ; 0111  CD 21
        nop                     ; 0113  90
        ret                     ; 0114  C3
