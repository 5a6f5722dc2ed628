; A guest for the byte map of -x -m: each kind of byte once. Data read by a direct
; address, through a register and by the x87, data written, data read and written, an
; operand written before it runs, an opcode read as data, code never reached and bytes
; never touched.
bits 16
org 0x100

start:  mov al, [table]          ; read
        mov [result], al         ; written
        inc word [counter]       ; read and written
        mov byte [patch + 1], 5  ; the operand of the next instruction
patch:  mov cl, 0
        mov ah, [start]          ; an opcode read as data
        mov si, by_si
        mov al, [si]             ; read through a register
        mov bx, by_x87
        fild word [bx]           ; read by the x87
        cmp cl, 5
        je done
        nop                      ; never reached
done:   ret

table   db 7
result  db 0
counter dw 0
by_si   db 9
by_x87  dw 3
unused  db 1, 2, 3
