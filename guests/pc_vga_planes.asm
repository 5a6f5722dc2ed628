; The PC of -x in mode 12h, row 0 written through the graphics controller: byte 0 in
; write mode 0 with set/reset colour 4 and bit mask F0h (pixels 0-3), byte 1 a copy of
; byte 0 through the latches in write mode 1, byte 2 in write mode 2 with colour 9 and
; bit mask 0Fh (pixels 20-23), byte 3 in write mode 3 with set/reset 14 and the data 3Ch
; as its bit mask (pixels 26-29). Ends in a retrace, two frames later.
bits 16
org 0x100
%include "pc_vga_wait.inc"

        mov ax, 0x0012
        int 0x10
        mov ax, 0xA000
        mov es, ax
        mov dx, 0x3CE
        mov ax, 0x0400          ; set/reset: colour 4
        out dx, ax
        mov ax, 0x0F01          ; enabled on every plane
        out dx, ax
        mov ax, 0xF008          ; bit mask F0h
        out dx, ax
        mov al, [es:0]          ; the latches
        mov byte [es:0], 0
        mov ax, 0x0105          ; write mode 1
        out dx, ax
        mov al, [es:0]
        mov [es:1], al
        mov ax, 0x0205          ; write mode 2, bit mask 0Fh
        out dx, ax
        mov ax, 0x0F08
        out dx, ax
        mov al, [es:2]
        mov byte [es:2], 9
        mov ax, 0x0305          ; write mode 3, set/reset 14, bit mask FFh
        out dx, ax
        mov ax, 0x0E00
        out dx, ax
        mov ax, 0xFF08
        out dx, ax
        mov al, [es:3]
        mov byte [es:3], 0x3C
        wait_two_frames
        ret
