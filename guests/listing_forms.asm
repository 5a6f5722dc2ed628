; A guest whose nasm listing holds the forms the debugger's listing reader meets: a
; label alone on its line and one before an instruction, a local label, data named
; without a colon, a string long enough to go on over three listing lines, a macro's
; lines, TIMES, and a label after the last byte. It runs on the subset: a loop, then RET.
bits 16
org 0x100

start:
        mov cx, 3
.again: inc ax
        dec cx
        jnz .again
        jz finish               ; CX is 0: ZF is set
message db "a string long enough to go on over three lines of the listing", 0

%macro twice 1
        %1
        %1
%endmacro

finish: twice nop
table   times 4 db 7
        ret
after:
