; The PC of -x: the DOS and BIOS services a guest sees. It prints each result on its
; screen (the end report shows the text), then ends with a RET to PSP:0000 (INT 20h there).
bits 16
org 0x100

%include "pc_print.inc"

        say `palette `
        mov dx, 0x3C8           ; DAC entry 5 = (10, 20, 30) through the ports
        mov al, 5
        out dx, al
        inc dx
        mov al, 10
        out dx, al
        mov al, 20
        out dx, al
        mov al, 30
        out dx, al
        mov dx, 0x3C7           ; read back through the ports
        mov al, 5
        out dx, al
        mov dx, 0x3C9
        mov cx, 3
.component:
        in al, dx
        xor ah, ah
        call print_decimal
        loop .component
        mov ax, 0x1015          ; and through the BIOS: DH red, CH green, CL blue
        mov bx, 5
        int 0x10
        mov al, dh
        xor ah, ah
        call print_decimal
        mov al, ch
        call print_decimal
        mov al, cl
        call print_decimal
        say `\r\n`

        say `resize `           ; the program keeps 4 KB paragraphs: 64 KB
        mov ah, 0x4A
        mov bx, 0x1000
        int 0x21
        call print_result
        say `allocate `
        mov ah, 0x48
        mov bx, 0x0100
        int 0x21
        call print_result
        mov [block], ax
        say `too-large `
        mov ah, 0x48
        mov bx, 0xFFFF
        int 0x21
        call print_result
        mov ax, bx              ; the largest block there is
        call print_decimal
        say `\r\n`
        say `free `
        mov es, [block]
        mov ah, 0x49
        int 0x21
        call print_result

        say `divide `           ; by zero: interrupt 0, whose handler steps over the DIV
        mov ax, 0x2500
        mov dx, divide_error
        int 0x21
        mov ax, 1234
        xor bl, bl
        div bl
        call print_decimal
        say `\r\n`

        say `unknown `
        mov ax, 0x4B00          ; run another program: not provided
        int 0x21
        call print_result
        mov ah, 0x40            ; handle 2 is the console too
        mov bx, 2
        mov cx, 4
        mov dx, done
        int 0x21
        ret

; Interrupt 0 returns to the DIV (two bytes): the handler says so and skips it.
divide_error:
        say `int0 `
        push bp
        mov bp, sp
        add word [bp+2], 2
        pop bp
        iret

block:  dw 0
done:   db `fin\n`

print_routines
