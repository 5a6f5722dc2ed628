; End-to-end guest: a loop that never ends and whose body is longer than a decoded block
; (44 instructions: a block of 32, then one of 12), with register work of many opcodes, so
; that a run stopped from outside shows in the registers and in "debug.txt" exactly how
; many instructions ran.
bits 16
org 0x100

again:
        inc ax                  ; 40
        inc cx                  ; 41
        inc dx                  ; 42
        inc bx                  ; 43
        inc bp                  ; 45
        inc si                  ; 46
        inc di                  ; 47
        add ax, cx              ; 01 C8
        adc dx, bx              ; 11 DA
        sub bp, ax              ; 29 C5
        sbb si, dx              ; 19 D6
        xor di, si              ; 31 F7
        or bx, ax               ; 09 C3
        and dx, bp              ; 21 EA
        mov bl, al              ; 88 C3
        mov ah, dl              ; 8A E2
        add al, 0x35            ; 04 35
        adc ah, 0x11            ; 14 11
        sub ax, 0x1234          ; 2D 34 12
        xor cx, 0x5A5A          ; 81 F1 5A 5A
        add si, byte 0x13       ; 83 C6 13
        shl bl, 1               ; D0 E3
        shr dh, 1               ; D0 EE
        not bp                  ; F7 D5
        neg di                  ; F7 DF
        dec ax                  ; 48
        dec cx                  ; 49
        dec dx                  ; 4A
        dec bx                  ; 4B
        push ax                 ; 50
        push cx                 ; 51
        pop dx                  ; 5A
        pop bx                  ; 5B
        xchg bl, bh             ; 86 DF
        cmc                     ; F5
        adc bp, 0x0101          ; 81 D5 01 01
        sbb di, byte 0x02       ; 83 DF 02
        mov dx, 0x7777          ; BA 77 77
        add dx, si              ; 01 F2
        inc ax                  ; 40
        nop                     ; 90
        nop                     ; 90
        cmp sp, sp              ; 39 E4: ZF for the jump back
        jz again                ; 74 xx
