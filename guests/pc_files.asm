; The PC of -x: DOS's files in the guest's folder, as a program sees them. It creates
; OUT.TXT, writes a line, reads it back and prints it, tries names that leave the
; folder or name a device, lists *.* and prints its own path from the environment.
; Then a RET to PSP:0000 ends it.
bits 16
org 0x100

%include "pc_print.inc"

        say `create `
        mov ah, 0x3C
        xor cx, cx
        mov dx, out_name
        int 0x21
        call print_result
        mov [handle], ax
        say `write `
        mov ah, 0x40
        mov bx, [handle]
        mov cx, line_end - line
        mov dx, line
        int 0x21
        call print_result
        mov ah, 0x3E
        mov bx, [handle]
        int 0x21

        say `read `
        mov ax, 0x3D00
        mov dx, out_lower
        int 0x21
        mov [handle], ax
        mov bx, ax
        mov ah, 0x3F
        mov cx, 100
        mov dx, buffer
        int 0x21
        call print_result
        mov cx, ax              ; the line read, to standard output
        mov ah, 0x40
        mov bx, 1
        int 0x21
        mov ah, 0x3F            ; past the end: nothing
        mov bx, [handle]
        mov cx, 100
        int 0x21
        call print_result
        mov ah, 0x3E
        int 0x21

        say `escape `
        mov ax, 0x3D00
        mov dx, outside
        int 0x21
        call print_result
        say `device `
        mov ax, 0x3D00
        mov dx, device
        int 0x21
        call print_result

        say `list`
        mov ah, 0x4E
        xor cx, cx
        mov dx, everything
        int 0x21
find:   jc listed
        mov dl, ' '
        mov ah, 0x02
        int 0x21
        mov si, 0x80 + 0x1E     ; the name in the DTA (the PSP's, by default)
        call print_asciiz
        mov ah, 0x4F
        int 0x21
        jmp find
listed:
        say `\r\npath `
        push ds
        mov ds, [0x2C]          ; the environment: strings up to an empty one
        xor si, si
skip:   lodsb
        or al, [si]
        jnz skip
        add si, 3               ; the empty string's NUL and the word 1
        call print_asciiz
        pop ds
        say `\r\n`
        say `controls \e[31m\a\r\n` ; which the end report does not pass to the host's terminal
        ret

; The ASCIIZ text at DS:SI.
print_asciiz:
        lodsb
        or al, al
        jz asciiz_done
        mov dl, al
        mov ah, 0x02
        int 0x21
        jmp print_asciiz
asciiz_done:
        ret

handle:     dw 0
out_name:   db 'OUT.TXT', 0
out_lower:  db 'out.txt', 0
outside:    db '..\SECRET.TXT', 0
device:     db 'NUL', 0
everything: db '*.*', 0
line:       db `a line\r\n`
line_end:
buffer:     times 100 db 0

print_routines
