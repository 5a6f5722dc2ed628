; The PC of -x: a guest that synchronises to the VGA's vertical retrace (port 0x3DA,
; bit 3) and counts the retraces it sees in `frames`, in mode 0x13 (so that a window
; opens and gives it keys). When a key comes (INT 16h), it prints the key's character
; and the count, and ends with a RET to PSP:0000.
bits 16
org 0x100

%include "pc_print.inc"

        jmp short start
frames: dw 0                    ; at PSP:0102

start:  mov ax, 0x0013
        int 0x10
        mov dx, 0x3DA
in_retrace:                     ; a retrace under way when the count starts is not counted
        in al, dx
        test al, 8
        jnz in_retrace
before_retrace:
        in al, dx
        test al, 8
        jz before_retrace
        inc word [frames]
        mov ah, 0x01            ; a key waiting?
        int 0x16
        jz in_retrace
        xor ah, ah
        int 0x16
        mov dl, al
        mov ah, 0x02
        int 0x21
        say ' '
        mov ax, [frames]
        call print_decimal
        say `frames\r\n`
        ret

print_routines
