; The PC of -x, mode 13h: DAC entry 2Ah set to (3F, 20, 10), then pixel (160, 100) drawn
; in it by one MOV at "plot"; then a loop for ever.
bits 16
org 0x100
%include "pixel_colour.inc"

        mov ax, 0x0013
        int 0x10
        set_dac_entry 0x2A, 0x3F, 0x20, 0x10
        mov ax, 0xA000
        mov es, ax
        mov di, 100 * 320 + 160
plot:   mov byte [es:di], 0x2A
stay:   jmp stay
