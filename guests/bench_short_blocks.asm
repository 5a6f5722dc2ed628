; Benchmark guest with short decoded blocks: every word of the picture takes two or three
; taken branches, adds into a data byte that lies between two blocks of the loop, and once
; per frame the loop's own ADD immediate is patched, so its blocks are decoded again.
; Forms the interpreter lacks (TEST AL,imm8 as A8, MOV moffs) are spelled as bytes.
bits 16
org 0x100

%ifndef FRAMES
%define FRAMES 8
%endif

start:
        mov ax, 0x0013          ; mode 0x13
        int 0x10
        mov ax, 0xA000
        mov es, ax
        mov bp, FRAMES
frame:
        xor di, di
        mov cx, 32000           ; words per frame
pixel:
        mov ax, di
phase_add:
        add al, 0               ; 04 00: the immediate is the frame's phase
        xor al, ah
        db 0xF6, 0xC0, 0x04     ; test al, 4
        jz short dark           ; taken for half the words
        inc ah
        cmp ax, ax
        jz short store          ; always taken, over the data byte
tally:  db 0                    ; data beside the code
dark:
        dec ah
store:
        add [tally], al
        stosw
        dec cx
        jnz short pixel
        inc byte [phase_add + 1]  ; a store into a decoded code byte
        dec bp
        jnz short frame
        ret
