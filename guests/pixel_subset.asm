; The machine without -x: DAC entry 2Ah set to (3F, 20, 10), then pixel (160, 100) of
; mode 13h and (161, 100) drawn in it by the STOSW at "plot"; then a loop for ever.
bits 16
org 0x100
%include "pixel_colour.inc"

        mov ax, 0x0013
        int 0x10
        set_dac_entry 0x2A, 0x3F, 0x20, 0x10
        mov ax, 0xA000
        mov es, ax
        mov di, 100 * 320 + 160
        mov ax, 0x2A2A          ; the subset stores words only
plot:   stosw
stay:   cmp ax, ax              ; the subset has no short JMP
        jz stay
