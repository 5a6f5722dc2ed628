; A guest for the runaway detector of -x -rw: a BIOS service (its code is the ROM's), a
; loop long enough for timer interrupts (their handler is the ROM's too), then a RET to
; an address outside the guest's bytes, where memory is zeros.
bits 16
org 0x100

        mov ah, 0x0F
        int 0x10                 ; the video mode, from the ROM
        mov dx, 3
.outer: xor cx, cx
.spin:  loop .spin               ; 65,536 times: the timer's IRQ 0 comes in
        dec dx
        jnz .outer
        push word 0x0600
        ret                      ; the runaway
