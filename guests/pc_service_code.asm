; The PC of -x: code that a DOS service overwrites. A routine copied into the vector
; table's slot of INT 80h (0000:0200: MOV AL,11h; RETF) is called, then INT 21h AH=25h
; sets that vector to 90CB:22B0, which rewrites it as MOV AL,22h; RETF, and it is called
; again: BX = 2211h when the rewritten routine ran its new bytes.
bits 16
org 0x100

        xor ax, ax
        mov es, ax
        mov di, 0x0200
        mov ax, 0x11B0          ; MOV AL,11h
        stosw
        mov ax, 0x90CB          ; RETF, NOP
        stosw
        call 0x0000:0x0200
        mov bl, al
        push ds
        mov ax, 0x90CB
        mov ds, ax
        mov dx, 0x22B0
        mov ax, 0x2580          ; vector 80h = DS:DX
        int 0x21
        pop ds
        call 0x0000:0x0200
        mov bh, al
done:   jmp done                ; at 0128
