; A known picture for the end-to-end tests of the window and terminal backends.
; Mode 0x13; DAC entry i = (i AND 63, i SHR 2, 3i AND 63); pixel (x, y) = (x + 3y) AND 255.
; Then it counts for ever: SI around 65,536, BP once per round of SI, so a snapshot tells
; how long the guest has run since it started.
; Loops are conditional jumps only; the interpreter has no JMP.
        org 0x100

        mov ax, 0x0013
        int 0x10

        mov dx, 0x3C8           ; DAC write index 0, then 256 x red, green, blue
        xor al, al
        out dx, al
        inc dx
        xor bl, bl
palette:
        mov al, bl
        and al, 63
        out dx, al              ; red
        mov al, bl
        shr al, 1
        shr al, 1
        out dx, al              ; green
        mov al, bl
        add al, bl
        add al, bl
        and al, 63
        out dx, al              ; blue
        inc bl
        jnz palette

        mov ax, 0xA000
        mov es, ax
        xor di, di
        cld
        mov dx, 200             ; rows
        xor bl, bl              ; colour of the row's first pixel: 3y
row:
        mov al, bl
        mov cx, 160             ; two pixels per STOSW
pixels:
        mov ah, al
        inc ah
        stosw
        inc al
        inc al
        dec cx
        jnz pixels
        add bl, 3
        dec dx
        jnz row

        xor bp, bp
        xor si, si
count:
        inc si
        jnz count
        inc bp
        jnz count
        jz count
