; A fixed x87 loop for the benchmarks, on the PC of -x: per pass FILD m16, FMUL ST,ST,
; FADD ST,ST1, FSQRT, FMUL m32, FISTP m16 and five integer instructions, eleven in all;
; 20 x 50,000 passes, then RET. The value stays 1234: sqrt(1234^2 + 1) rounds back.
bits 16
org 0x100

        fninit
        fld1                    ; ST1 of every pass
        mov word [v], 1234
        mov cx, 20
outer:
        mov bx, 50000
inner:
        fild word [v]
        fmul st0, st0
        fadd st0, st1
        fsqrt
        fmul dword [k]
        fistp word [r]
        mov ax, [r]
        and ax, 0x3FFF
        mov [v], ax
        dec bx
        jnz inner
        loop outer
        ret

v:      dw 0
r:      dw 0
k:      dd 1.0
