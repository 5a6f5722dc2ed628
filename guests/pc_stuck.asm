; The PC of -x: a guest that waits where a batch can never give it what it waits for.
; The byte at offset 2 of the file selects the wait (the batch tests set it): 0 halts
; with interrupts disabled, 1 waits for a key through INT 16h, 2 masks the timer and halts
; with interrupts enabled, 3 loops on HLT, which the timer always wakes: the batch then
; reaches its count; 4 waits 50 ms through INT 15h AH=86h, a wait that ends by itself,
; then returns.
bits 16
org 0x100

%ifndef WAIT_MODE
%define WAIT_MODE 0
%endif

        jmp short start
mode:   db WAIT_MODE

start:  cmp byte [mode], 0
        jne key
        cli
        hlt
key:    cmp byte [mode], 1
        jne no_timer
        mov ah, 0
        int 0x16
        ret
no_timer:
        cmp byte [mode], 2
        jne timed_wait
        mov al, 0x30            ; channel 0, mode 0: one count, then it stays quiet
        out 0x43, al
        mov al, 0xFF
        out 0x40, al
        out 0x40, al
        in al, 0x21
        or al, 1                ; IRQ0 masked: no interrupt will ever come
        out 0x21, al
        sti
        hlt
timed_wait:
        cmp byte [mode], 4
        jne halt_loop
        mov ah, 0x86
        xor cx, cx
        mov dx, 50000           ; microseconds
        int 0x15
        ret
halt_loop:
        hlt
        jmp halt_loop
