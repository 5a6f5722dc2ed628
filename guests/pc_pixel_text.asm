; The PC of -x, text mode 3: the cell at column 5 of row 2 gets "Z" in yellow on blue
; (attribute 1Eh) from one word store at "plot"; then a loop for ever.
bits 16
org 0x100

        mov ax, 0x0003
        int 0x10
        mov ax, 0xB800
        mov es, ax
        mov di, (2 * 80 + 5) * 2
plot:   mov word [es:di], 0x1E5A
stay:   jmp stay
