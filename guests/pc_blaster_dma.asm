; The PC of -x: a Sound Blaster found at 0x220 (its reset answers AAh, its version 2.01),
; then one DMA block of BLOCK bytes of a square wave (SQUARE_HALF samples high, as many
; low) on channel 1 at time constant D3h (22,222 samples a second). Its IRQ 7 starts the
; same block once more; after the second one's IRQ the speaker goes off and the guest
; halts until the end of the run, counted on a 1 ms timer. Without the Sound Blaster it
; halts at once: no sound.
bits 16
org 0x100

%include "pc_ms_timer.inc"

BLOCK       equ 2200           ; 99 ms at 22,222 Hz: 44 whole periods
SQUARE_HALF equ 25             ; a 444.4 Hz square

        sound_guest_start
blocks: dw 0                   ; IRQ 7s taken

start:  start_ms_timer ms_tick   ; the run's milliseconds from the start
        sti
        mov dx, 0x226          ; DSP reset: 1, then 0
        mov al, 1
        out dx, al
        mov cx, 10
.hold:  in al, dx
        loop .hold
        xor al, al
        out dx, al
        call dsp_read
        cmp al, 0xAA
        jne idle
        mov al, 0xE1           ; version
        call dsp_write
        call dsp_read
        mov ah, al
        call dsp_read
        cmp ax, 0x0201
        jne idle

        mov di, buffer         ; the square wave
        mov cx, BLOCK
        xor bx, bx
.fill:  mov al, 0xC0
        cmp bx, SQUARE_HALF
        jb .high
        mov al, 0x40
.high:  stosb
        inc bx
        cmp bx, 2 * SQUARE_HALF
        jb .next
        xor bx, bx
.next:  loop .fill

        cli
        mov ax, 0x250F         ; IRQ 7's vector
        mov dx, irq7
        int 0x21
        in al, 0x21
        and al, 0x7F
        out 0x21, al
        sti
        mov al, 0xD1           ; speaker on
        call dsp_write
        mov al, 0x40           ; time constant
        call dsp_write
        mov al, 0xD3
        call dsp_write
        call play
.wait:  hlt
        cmp word [blocks], 2
        jb .wait
        mov al, 0xD3           ; speaker off
        call dsp_write
        idle_until_run_ends

; DMA channel 1 over the buffer, then the DSP's single-cycle output of BLOCK bytes.
play:   mov al, 5              ; mask channel 1
        out 0x0A, al
        out 0x0C, al           ; the flip-flop to the low byte
        mov al, 0x49           ; single, read memory, channel 1
        out 0x0B, al
        mov ax, cs             ; the buffer's 20-bit address
        mov dx, ax
        shl ax, 4
        shr dx, 12
        add ax, buffer
        adc dx, 0
        out 0x02, al
        mov al, ah
        out 0x02, al
        mov al, dl
        out 0x83, al
        mov ax, BLOCK - 1
        out 0x03, al
        mov al, ah
        out 0x03, al
        mov al, 1              ; unmask channel 1
        out 0x0A, al
        mov al, 0x14
        call dsp_write
        mov al, (BLOCK - 1) & 0xFF
        call dsp_write
        mov al, (BLOCK - 1) >> 8
        call dsp_write
        ret

dsp_write:
        push dx
        push ax
        mov dx, 0x22C
.busy:  in al, dx
        test al, 0x80
        jnz .busy
        pop ax
        out dx, al
        pop dx
        ret

dsp_read:
        push dx
        mov dx, 0x22E
.empty: in al, dx
        test al, 0x80
        jz .empty
        mov dx, 0x22A
        in al, dx
        pop dx
        ret

irq7:   push ax
        push dx
        mov dx, 0x22E          ; acknowledge the DSP
        in al, dx
        inc word [cs:blocks]
        cmp word [cs:blocks], 1
        jne .eoi
        sti
        call play
.eoi:   mov al, 0x20
        out 0x20, al
        pop dx
        pop ax
        iret

        ms_tick_handler

buffer:
