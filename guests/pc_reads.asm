; A guest for watches on reads under -x: the byte at `watched` read by each kind of
; instruction in turn (a load through a register, a string source, a pop, the x87, a
; REP MOVSB), then a store that does not read it and the end.
bits 16
org 0x100

start:  mov si, watched
        mov al, [si]             ; a load through SI
        mov si, watched
        lodsb                    ; a string source
        cli                      ; no interrupt while the stack is the data
        mov bx, sp
        mov sp, watched
        pop dx                   ; a pop
        mov sp, bx
        sti
        fild word [watched]      ; the x87
        mov si, watched - 2
        mov di, copy
        mov cx, 4
        rep movsb                ; its third iteration reads the byte
        mov byte [watched], 1    ; a store alone
        ret

watched db 0x2A, 0
copy    times 4 db 0
