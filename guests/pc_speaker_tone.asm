; The PC of -x: a PC speaker tone. Channel 0 is set to a 1 ms period and counted in INT 8;
; channel 2 plays a square wave of divisor TONE_DIVISOR (2712: 440 Hz) through port 0x61
; bits 0 and 1 for SOUND_MS milliseconds, then the speaker is switched off and the guest
; halts. With TOGGLE_BIT_1 defined (pc_speaker_toggle.asm) channel 2 is left alone and
; INT 8 itself flips bit 1 at each millisecond: a 500 Hz square wave.
bits 16
org 0x100

%include "pc_ms_timer.inc"

%ifndef TONE_DIVISOR
%define TONE_DIVISOR 2712
%endif
        sound_guest_start

start:  start_ms_timer tick
%ifndef TOGGLE_BIT_1
        mov al, 0xB6            ; channel 2, low then high byte, mode 3
        out 0x43, al
        mov ax, TONE_DIVISOR
        out 0x42, al
        mov al, ah
        out 0x42, al
        in al, 0x61
        or al, 3                ; gate on, speaker on
        out 0x61, al
%endif
        sti
.wait:  hlt
        cmp word [ticks], SOUND_MS
        jb .wait
        in al, 0x61
        and al, 0xFC            ; speaker off
        out 0x61, al
        idle_until_run_ends

tick:   inc word [cs:ticks]
        push ax
%ifdef TOGGLE_BIT_1
        cmp word [cs:ticks], SOUND_MS
        ja .done
        in al, 0x61
        xor al, 2
        out 0x61, al
.done:
%endif
        mov al, 0x20
        out 0x20, al
        pop ax
        iret
