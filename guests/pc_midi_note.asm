; The PC of -x: an MPU-401 at 0x330 reset (FFh) and put in UART mode (3Fh), each answer
; FEh waited for; then, only when both came, a General MIDI piano (program 0) plays A4
; (note 45h) for SOUND_MS milliseconds, counted on channel 0 at a 1 ms period; the note
; off is sent by running status (a note on at velocity 0). Without the MPU it halts.
bits 16
org 0x100

%include "pc_ms_timer.inc"
        sound_guest_start

start:  mov al, 0xFF            ; reset
        call command
        jne idle
        mov al, 0x3F            ; UART mode
        call command
        jne idle

        start_ms_timer ms_tick
        sti
        mov si, note_on
        mov cx, 5
        call send
.wait:  hlt
        cmp word [ticks], SOUND_MS
        jb .wait
        mov si, note_off
        mov cx, 2
        call send
        idle_until_run_ends

; A command to 0x331 once bit 6 says the port takes it, then its FEh; ZF set when it came.
command:
        mov ah, al
        mov dx, 0x331
.ready: in al, dx
        test al, 0x40
        jnz .ready
        mov al, ah
        out dx, al
        mov cx, 1000
.answer:
        in al, dx
        test al, 0x80
        jz .read
        loop .answer
        or al, 1                ; ZF clear: no answer
        ret
.read:  dec dx
        in al, dx
        cmp al, 0xFE
        ret

; CX bytes from DS:SI to the data port.
send:   mov dx, 0x331
.ready: in al, dx
        test al, 0x40
        jnz .ready
        dec dx
        lodsb
        out dx, al
        inc dx
        loop .ready
        ret

        ms_tick_handler

note_on:  db 0xC0, 0x00, 0x90, 0x45, 0x64
note_off: db 0x45, 0x00
