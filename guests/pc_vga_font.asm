; The PC of -x in text mode 3: a font of its own for 'A' loaded with INT 10h AX=1100h
; (rows alternating 10101010b and 01010101b, the last four rows solid), then 'A' in
; yellow on blue (attribute 1Eh) at row 1, column 2 with AH=09h, and the cursor moved
; onto it. Ends in a retrace, two frames later, while the cursor is in its shown phase.
bits 16
org 0x100
%include "pc_vga_wait.inc"

        mov ax, 0x1100
        mov bx, 0x1000          ; 16 bytes a glyph, block 0
        mov cx, 1
        mov dx, 'A'
        mov bp, glyph           ; ES:BP, ES is the program's segment
        int 0x10
        mov ah, 0x02
        xor bh, bh
        mov dx, 0x0102          ; row 1, column 2
        int 0x10
        mov ax, 0x0941
        mov bx, 0x001E
        mov cx, 1
        int 0x10
        wait_two_frames
        ret

glyph:  db 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55
        db 0xAA, 0x55, 0xAA, 0x55, 0xFF, 0xFF, 0xFF, 0xFF
