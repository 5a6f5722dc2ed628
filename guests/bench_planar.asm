; A planar-writing guest for the benchmarks, on the PC of -x: mode 12h, then 40 frames
; of the VGA's own write paths: the whole screen filled through set/reset (write mode
; 0, a colour per frame), then 256 diagonal pixels each through write mode 2 and the
; bit mask (a read to load the latches, then the write), and a copy of the top 40 rows
; 40 rows down through write mode 1. Then RET.
bits 16
org 0x100

        mov ax, 0x0012
        int 0x10
        mov ax, 0xA000
        mov es, ax
        mov ds, ax
        cld
        mov dx, 0x3CE
        xor bp, bp              ; the frame
frame:  mov ax, bp              ; set/reset: the frame's colour, enabled on all planes
        mov ah, al
        and ah, 0x0F
        mov al, 0x00
        out dx, ax
        mov ax, 0x0F01
        out dx, ax
        mov ax, 0x0005          ; write mode 0
        out dx, ax
        mov ax, 0xFF08          ; bit mask: all
        out dx, ax
        xor di, di
        mov cx, 38400
        rep stosb
        mov ax, 0x0001          ; no set/reset
        out dx, ax
        mov ax, 0x0205          ; write mode 2
        out dx, ax
        xor si, si              ; pixel (si, si)
pixel:  mov ax, si
        mov cl, al
        and cl, 7
        mov ah, 0x80
        shr ah, cl
        mov al, 0x08            ; bit mask: the pixel's bit
        out dx, ax
        mov ax, si
        mov bx, 80
        push dx
        mul bx
        pop dx
        mov di, si
        shr di, 3
        add di, ax
        mov al, [es:di]         ; the latches
        mov ax, si
        mov [es:di], al         ; colour: the pixel's number
        inc si
        cmp si, 256
        jb pixel
        mov ax, 0x0105          ; write mode 1: latch copies
        out dx, ax
        xor si, si
        mov di, 40 * 80
        mov cx, 40 * 80
        rep movsb
        inc bp
        cmp bp, 40
        jb frame
        ret
