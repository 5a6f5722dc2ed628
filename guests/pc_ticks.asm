; The PC of -x: a guest that hooks INT 8, programs the PIT's channel 0 for a 1 ms period
; (count 1193, mode 2) and counts the timer's interrupts in `ticks` while it spins.
; The count starts at the twelfth instruction (the OUT marked below): the tests compute
; when each interrupt is due from there. With HALT_BETWEEN_TICKS defined it waits with
; HLT instead (pc_halt.asm), with FILL_BETWEEN_TICKS in long REP STOSB (pc_rep.asm).
bits 16
org 0x100

PIT_COUNT equ 1193

        jmp short start         ; instruction 0
ticks:  dw 0                    ; at PSP:0102

start:  cli                     ; 1
        mov ax, 0x2508          ; 2: INT 8 to DS:DX
        mov dx, tick            ; 3
        int 0x21                ; 4, then the ROM stub's service (5) and IRET (6)
        mov al, 0x34            ; 7: channel 0, low then high byte, mode 2
        out 0x43, al            ; 8
        mov ax, PIT_COUNT       ; 9
        out 0x40, al            ; 10
        mov al, ah              ; 11
        out 0x40, al            ; 12: counting starts here
        sti
%ifdef FILL_BETWEEN_TICKS
        mov ax, 0x5000          ; 64 KB fills at 5000:0000, interrupted by the ticks
        mov es, ax
spin:   xor di, di
        mov cx, 0xFFFF
        rep stosb
%else
spin:
%endif
%ifdef HALT_BETWEEN_TICKS
        hlt
%endif
        jmp spin

tick:   inc word [cs:ticks]
        push ax
        mov al, 0x20            ; end of interrupt
        out 0x20, al
        pop ax
        iret
