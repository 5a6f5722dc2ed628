; The PC of -x: the AdLib detection that games and intros use (timer 1 started, its flag
; looked for in the status byte at 0x388), then, only when it passes, an OPL voice at
; F-number 244h block 4 (440 Hz) for SOUND_MS milliseconds, counted on channel 0 at a
; 1 ms period; then key off and halt. A failed detection halts at once: no sound.
bits 16
org 0x100

%include "pc_ms_timer.inc"
        sound_guest_start

start:  mov ax, 0x0460          ; mask both timers
        call opl
        mov ax, 0x0480          ; reset the flags
        call opl
        mov dx, 0x388
        in al, dx
        mov bl, al              ; status before: no flag
        mov ax, 0x02FF          ; timer 1 preset: one step, 80 us
        call opl
        mov ax, 0x0421          ; start timer 1
        call opl
        mov cx, 200             ; well over 80 us at any -c of 2 or more
.delay: in al, dx
        loop .delay
        mov bh, al              ; status after: timer 1's flag and bit 7
        mov ax, 0x0460
        call opl
        mov ax, 0x0480
        call opl
        and bx, 0xE0E0
        cmp bx, 0xC000
        jne idle                ; no AdLib

        start_ms_timer ms_tick
        mov si, voice
.voice: lodsw
        test ax, ax
        jz .play
        call opl
        jmp .voice
.play:  sti
.wait:  hlt
        cmp word [ticks], SOUND_MS
        jb .wait
        mov ax, 0xB012          ; key off, the same block and F-number
        call opl
        idle_until_run_ends

; Register AH := AL, with the delays the chip asks for after the address and the data.
opl:    push cx
        push dx
        mov dx, 0x388
        xchg al, ah
        out dx, al
        mov cx, 6
.a:     in al, dx
        loop .a
        inc dx
        mov al, ah
        out dx, al
        dec dx
        mov cx, 35
.d:     in al, dx
        loop .d
        pop dx
        pop cx
        ret

        ms_tick_handler

; Channel 0: the modulator silent (total level 3Fh), the carrier at full level, both at
; multiple 1, additive connection so that the carrier sounds as a plain sine.
voice:  dw 0x2001, 0x2301       ; multiple 1
        dw 0x403F, 0x4300       ; levels
        dw 0x60F0, 0x63F0       ; attack 15, decay 0
        dw 0x807F, 0x837F       ; sustain 7, release 15: the note stops at key off
        dw 0xC031               ; both sides, additive
        dw 0xA044               ; F-number low byte
        dw 0xB032               ; key on, block 4, F-number bits 8-9 = 2
        dw 0
