; The PC of -x: mode 0x13, then pixels whose colours are readings of the PIT's channel
; 0 count, one after the other, for ever. The picture depends on guest time alone.
bits 16
org 0x100

        mov ax, 0x0013
        int 0x10
        mov ax, 0xA000
        mov es, ax
        xor di, di
        cld
next:   xor al, al              ; latch channel 0's count
        out 0x43, al
        in al, 0x40             ; its low byte is the colour
        mov ah, al
        in al, 0x40
        mov al, ah
        stosb
        jmp next
