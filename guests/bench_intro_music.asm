; The PC of -x: the long benchmark intro with AdLib music, for the cost of sound: INT 8 at
; 70 Hz moves a four-voice OPL tune on every seventh tick (key off, new F-numbers, key
; on), as a tracker's player does. With SILENT_MUSIC defined (bench_intro_ticks.asm) the
; same interrupts come and write nothing: the figure to compare with.
%define FRAMES 2400            ; about 2 s: the audio device's opening is a small part

%macro intro_setup 0
        cli
        mov ax, 0x2508
        mov dx, music_tick
        int 0x21
        mov al, 0x34            ; channel 0 at 70 Hz
        out 0x43, al
        mov ax, 17045
        out 0x40, al
        mov al, ah
        out 0x40, al
%ifndef SILENT_MUSIC
        mov si, voices
.voice: lodsw
        test ax, ax
        jz .done
        call opl
        jmp .voice
.done:
%endif
        sti
%endmacro

%macro intro_code 0
music_tick:
        push ax
        push bx
        push cx
        push si
        inc byte [cs:music_clock]
        cmp byte [cs:music_clock], 7
        jb .eoi
        mov byte [cs:music_clock], 0
%ifndef SILENT_MUSIC
        inc byte [cs:music_step]
        xor cx, cx              ; voices 0-3
.next:  mov bl, [cs:music_step]
        add bl, cl
        add bl, cl
        and bx, 7
        shl bx, 1
        mov si, [cs:bx+melody]
        mov ah, 0xB0            ; key off
        add ah, cl
        mov al, 0
        call opl
        mov ax, si              ; F-number low
        mov ah, 0xA0
        add ah, cl
        call opl
        mov ax, si              ; key on, block 4, F-number high bits
        mov al, ah
        or al, 0x30
        mov ah, 0xB0
        add ah, cl
        call opl
        inc cx
        cmp cx, 4
        jb .next
%endif
.eoi:   mov al, 0x20
        out 0x20, al
        pop si
        pop cx
        pop bx
        pop ax
        iret

; Register AH := AL.
opl:    push dx
        mov dx, 0x388
        xchg al, ah
        out dx, al
        inc dx
        xchg al, ah
        out dx, al
        pop dx
        ret

music_clock: db 0
music_step:  db 0
melody: dw 0x0157, 0x0181, 0x01B0, 0x01CA, 0x0202, 0x0241, 0x0287, 0x02AE
; Voices 0-3: the modulator soft, the carrier loud, quick attack, some decay.
voices: dw 0x2001, 0x2101, 0x2201, 0x2301, 0x2401, 0x2501
        dw 0x2801, 0x2901, 0x2A01, 0x2B01, 0x2C01, 0x2D01
        dw 0x4020, 0x4120, 0x4220, 0x4300, 0x4400, 0x4500
        dw 0x4820, 0x4B00
        dw 0x60F4, 0x61F4, 0x62F4, 0x63F4, 0x64F4, 0x65F4, 0x68F4, 0x6BF4
        dw 0x8057, 0x8157, 0x8257, 0x8357, 0x8457, 0x8557, 0x8857, 0x8B57
        dw 0xC006, 0xC106, 0xC206, 0xC306
        dw 0
%endmacro

%include "bench_intro.asm"
