; "p" over a CALL, a REP STOSW and a LOOP with -x: each runs whole, and the console
; stops at the instruction after it.
bits 16
org 0x100

        mov cx, 3
        call twice
        mov di, 0x0200
        mov ax, 0x4141
        rep stosw
        mov cx, 5
again:  inc bx
        loop again
        ret

twice:  inc dx
        inc dx
        ret
