; A guest for the real PC of -x: rings around the top-left corner. Each pixel's colour is
; the distance sqrt(x*x + y*y) rounded by the x87, plus bits 8-15 of a 32-bit pixel
; counter. The x loop is a LOOP, the pixels go out with STOSB. Without -x the first
; 32-bit instruction stops the run: the subset has none.
bits 16
org 0x100

        mov ax, 0x0013
        int 0x10
        push 0xA000
        pop es
        xor di, di
        xor ebp, ebp            ; pixel counter, 32 bits
        fninit
        mov word [y], 0
rows:
        mov cx, 320
columns:
        mov ax, 320
        sub ax, cx
        mov [x], ax
        fild word [x]
        fmul st0, st0
        fild word [y]
        fmul st0, st0
        faddp st1, st0
        fsqrt
        fistp word [distance]
        mov edx, ebp
        mov al, [distance]
        add al, dh
        stosb
        inc ebp
        loop columns
        inc word [y]
        cmp word [y], 200
        jb rows
        ret

x:        dw 0
y:        dw 0
distance: dw 0
