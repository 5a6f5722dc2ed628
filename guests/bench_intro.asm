; Benchmark guest: a plasma-like intro. It builds a lookup table, uploads a palette,
; then fills the VGA window for a few frames from table lookups and register ALU work.
; Loops are closed by conditional jumps (the interpreter has no JMP, CALL or LOOP);
; the final RET ends the emulation. A guest that includes it may define the macros
; intro_setup (code run first) and intro_code (code and data placed before the table).
bits 16
org 0x100

%ifndef FRAMES
%define FRAMES 8              ; bench_intro_long.asm asks for more
%endif

start:
%ifmacro intro_setup
        intro_setup
%endif
        mov ax, 0x0013          ; mode 0x13
        int 0x10

        xor bx, bx              ; table[i] = high byte of the triangular number i(i-1)/2
        xor ax, ax
build_table:
        mov [bx+table], ah
        add ax, bx
        inc bx
        cmp bx, 256
        jnz short build_table

        mov dx, 0x3C8           ; palette: 768 components from the table area
        xor al, al
        out dx, al
        inc dx
        mov si, table
        mov cx, 768
        rep outsb

        mov ax, 0xA000
        mov es, ax
        mov bp, FRAMES
frame:
        xor di, di
        xor bh, bh
        mov cx, 200             ; rows
row:
        mov dx, 160             ; words per row
column:
        mov bl, dl              ; table[x + y + phase] + table[x - y]
        add bl, cl
        add bl, [phase]
        mov al, [bx+table]
        mov bl, dl
        sub bl, cl
        add al, [bx+table]
        cmp al, 0xF0            ; clip the brightest colours
        jb short keep
        xor al, al
keep:
        mov ah, al
        stosw
        dec dx
        jnz short column
        dec cx
        jnz short row
        inc byte [phase]
        dec bp
        jnz short frame
        ret

%ifmacro intro_code
        intro_code
%endif
phase:  db 0
table:                          ; 768 bytes past the end of the file
