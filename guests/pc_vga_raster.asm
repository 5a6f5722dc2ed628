; The PC of -x: mode 13h, every pixel colour 0, and DAC entry 0 set to red (l + 1) mod 64
; in the horizontal blanking of each displayed scanline l of one frame: each scanline
; shows its own red. Line 0 shows black, set before the frame began. Ends in the
; retrace after that frame.
bits 16
org 0x100

        mov ax, 0x0013
        int 0x10
        mov dx, 0x3C8           ; entry 0 black
        xor al, al
        out dx, al
        inc dx
        out dx, al
        out dx, al
        out dx, al
        mov dx, 0x3DA
wait_in:
        in al, dx               ; a vertical retrace begins
        test al, 8
        jz wait_in
wait_out:
        in al, dx               ; and ends
        test al, 8
        jnz wait_out
wait_shown:
        in al, dx               ; line 0 is shown
        test al, 1
        jnz wait_shown
        xor bx, bx              ; l
line:   mov dx, 0x3DA
blank:  in al, dx               ; line l's horizontal blanking
        test al, 1
        jz blank
        inc bx
        mov dx, 0x3C8
        xor al, al
        out dx, al
        inc dx
        mov al, bl
        and al, 63
        out dx, al
        xor al, al
        out dx, al
        out dx, al
        cmp bx, 400
        jae done
        mov dx, 0x3DA
shown:  in al, dx               ; line l + 1 is shown
        test al, 1
        jnz shown
        jmp line
done:   mov dx, 0x3DA
retrace:
        in al, dx
        test al, 8
        jz retrace
        ret
