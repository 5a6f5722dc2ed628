; pc_frames.inc in mode 13h with INT 08h hooked and the timer at 1 ms: the hook calls
; the BIOS's handler as an interrupt (PUSHF / CALL FAR, whose IRET comes back to it),
; counts in `hook_ticks` (PSP:0104) and ends with its own IRET.
%define FRAMES_MODE 0x0013

%macro frames_data 0
hook_ticks: dw 0
old_timer:  dd 0
%endmacro

%macro frames_setup 0
        mov ax, 0x3508          ; the BIOS's handler, ES:BX
        int 0x21
        mov [old_timer], bx
        mov [old_timer + 2], es
        mov ax, 0x2508
        mov dx, timer_hook
        int 0x21
        mov al, 0x34            ; channel 0, low then high byte, mode 2: a 1 ms period
        out 0x43, al
        mov ax, 1193
        out 0x40, al
        mov al, ah
        out 0x40, al
%endmacro

%macro frames_code 0
timer_hook:
        pushf
        call far [cs:old_timer]
        inc word [cs:hook_ticks]
        iret
%endmacro

%include "pc_frames.inc"
