; The PC of -x: mode X (mode 13h unchained, byte mode), 400 rows of 80 bytes a plane
; filled with colour (x * 3 + row * 7) mod 256 for pixel (x, row); the start address
; 10 rows down (800) and the split screen at scanline 100 (frame row 50), after which
; the picture starts again at row 0. Ends in a retrace, two frames later.
bits 16
org 0x100
%include "pc_vga_wait.inc"

        mov ax, 0x0013
        int 0x10
        mov dx, 0x3C4
        mov ax, 0x0604          ; memory mode: chain-4 off
        out dx, ax
        mov dx, 0x3D4
        mov ax, 0x0014          ; underline location: doubleword mode off
        out dx, ax
        mov ax, 0xE317          ; mode control: byte mode
        out dx, ax
        mov ax, 0xA000
        mov es, ax
        cld
        xor cx, cx              ; CL: the plane, CH: 3 * plane
plane:  mov dx, 0x3C4
        mov ah, 1
        shl ah, cl
        mov al, 2               ; map mask: this plane
        out dx, ax
        xor di, di
        mov bl, ch              ; the row's first colour: 3 * plane + 7 * row
        mov si, 400
row:    mov al, bl
        mov bp, 80
column: stosb
        add al, 12              ; 4 pixels on: x * 3 grows by 12
        dec bp
        jnz column
        add bl, 7
        dec si
        jnz row
        add ch, 3
        inc cl
        cmp cl, 4
        jb plane

        mov dx, 0x3D4
        mov ax, 0x030C          ; start address 800 = 0320h
        out dx, ax
        mov ax, 0x200D
        out dx, ax
        mov ax, 0x6418          ; line compare 100
        out dx, ax
        mov ax, 0x0F07          ; overflow: line compare bit 8 clear
        out dx, ax
        mov ax, 0x0109          ; maximum scan line 1, line compare bit 9 clear
        out dx, ax
        wait_two_frames
        ret
