; A guest for going back in time on the PC of -x: a subroutine overwrites its own return
; address, works on for a while, and its RET then lands on bytes that are no instruction.
bits 16
org 0x100

        call work
        ret
work:   mov cx, 1000
.spin:  add ax, cx
        loop .spin
        mov bx, sp
        mov word [bx], broken   ; the fault
        mov cx, 1000
.more:  add dx, cx
        loop .more
        ret
broken: db 0xFE, 0xFF           ; FE with reg 7: no instruction
