; The PC of -x: an INT 1Ch hook that changes AX, DX and DS without saving them, as
; intros do that count on the BIOS's INT 08h to keep them, and a main loop that checks
; its own AX, DX and DS across 100 ticks of a 1 ms timer. The verdict is the word at
; PSP:0102: 600Dh when they held, 0BADh when one changed; then the guest halts for good.
bits 16
org 0x100

PIT_COUNT equ 1193
TICKS equ 100

        jmp short start
result: dw 0                    ; at PSP:0102

start:  mov ax, 0x251C          ; INT 1Ch to DS:DX
        mov dx, hook
        int 0x21
        mov al, 0x34            ; channel 0, low then high byte, mode 2: a 1 ms period
        out 0x43, al
        mov ax, PIT_COUNT
        out 0x40, al
        mov al, ah
        out 0x40, al
        mov ax, 0x1111
        mov dx, 0x2222
check:  cmp ax, 0x1111
        jne bad
        cmp dx, 0x2222
        jne bad
        mov bx, ds
        mov cx, cs
        cmp bx, cx
        jne bad
        cmp word [cs:ticks], TICKS
        jb check
        mov word [cs:result], 0x600D
        jmp idle
bad:    mov word [cs:result], 0x0BAD
idle:   hlt
        jmp idle

hook:   inc word [cs:ticks]
        mov ax, 0x0040
        mov ds, ax
        mov dx, 0xFFFF
        iret

ticks:  dw 0
