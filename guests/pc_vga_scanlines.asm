; The PC of -x: mode 13h with row y (0-199) in colour y, then the CRTC's maximum scan
; line set to 3: every row is scanned four times, so the 400 scanlines show rows 0-99.
; Ends in a retrace, two frames later.
bits 16
org 0x100
%include "pc_vga_wait.inc"

        mov ax, 0x0013
        int 0x10
        mov ax, 0xA000
        mov es, ax
        cld
        xor di, di
        xor al, al
row:    mov cx, 320
        rep stosb
        inc al
        cmp al, 200
        jb row
        mov dx, 0x3D4
        mov ax, 0x4309
        out dx, ax
        wait_two_frames
        ret
