; The PC of -x: twenty waits of 10 ms through INT 15h AH=86h, then the BIOS's tick count
; (INT 1Ah AH=00h) at PSP:0102: 200 ms of guest time are three ticks of 54.9 ms. Then a
; RET ends the program.
bits 16
org 0x100

        jmp short start
ticks:  dw 0xFFFF               ; at PSP:0102

start:  mov si, 20
.wait:  mov ah, 0x86
        xor cx, cx
        mov dx, 10000           ; CX:DX microseconds
        int 0x15
        jc .failed
        dec si
        jnz .wait
        xor ah, ah
        int 0x1A
        mov [ticks], dx
.failed:
        ret
