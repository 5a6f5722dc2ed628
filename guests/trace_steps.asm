; For "tf": instructions whose changes are plain to see (a register set or changed, the
; flags of a result, a 32-bit register's upper half, a REP's iterations), then a LOOP
; long enough that the timer's first interrupt comes during it under -c 1 (at
; instruction 55, 54.9 ms). Ends with a RET to PSP:0000.
bits 16
org 0x100

        mov ax, 0x1234          ; 0100  B8 34 12
        mov si, 0x0100          ; 0103  BE 00 01      SI is 0100 already
        add ax, si              ; 0106  01 F0         1334h: no flag changes
        xor ax, ax              ; 0108  31 C0         0: ZF and PF set
        mov ecx, 0x00012345     ; 010A  66 B9 45 23 01 00
        mov cx, 3               ; 0110  B9 03 00      ECX 00010003
        mov di, 0x0200          ; 0113  BF 00 02
        rep stosb               ; 0116  F3 AA         three iterations
        mov cx, 60              ; 0118  B9 3C 00
spin:   loop spin               ; 011B  E2 FE
        ret                     ; 011D  C3
