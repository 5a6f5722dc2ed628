; The PC of -x, mode 12h: DAC entry 4 (the attribute palette's colour 4) set to
; (30, 00, 00), then pixel (100, 50) drawn in colour 4 through set/reset and the bit mask
; by the MOV at "plot"; then a loop for ever.
bits 16
org 0x100
%include "pixel_colour.inc"

        mov ax, 0x0012
        int 0x10
        set_dac_entry 0x04, 0x30, 0x00, 0x00
        mov dx, 0x3CE
        mov ax, 0x0400          ; set/reset: colour 4
        out dx, ax
        mov ax, 0x0F01          ; enable set/reset on the four planes
        out dx, ax
        mov ax, 0x0808          ; bit mask: pixel 100 is bit 3 of byte 12
        out dx, ax
        mov ax, 0xA000
        mov es, ax
        mov di, 50 * 80 + 12
        mov al, [es:di]         ; the latches
plot:   mov [es:di], al
stay:   jmp stay
