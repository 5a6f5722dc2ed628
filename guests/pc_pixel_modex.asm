; The PC of -x, mode X (mode 13h unchained, byte mode): pixel (5, 10) is plane 1's byte
; at offset 10 * 80 + 1, pixel (6, 10) plane 2's at the same offset. The MOV at
; "plot_one" stores 33h into plane 1, the later one at "plot_two" 44h into plane 2
; through the same address; then a loop for ever.
bits 16
org 0x100

        mov ax, 0x0013
        int 0x10
        mov dx, 0x3C4
        mov ax, 0x0604          ; memory mode: chain-4 off
        out dx, ax
        mov dx, 0x3D4
        mov ax, 0x0014          ; underline location: doubleword mode off
        out dx, ax
        mov ax, 0xE317          ; mode control: byte mode
        out dx, ax
        mov ax, 0xA000
        mov es, ax
        mov di, 10 * 80 + 1
        mov dx, 0x3C4
        mov ax, 0x0202          ; map mask: plane 1
        out dx, ax
plot_one:
        mov byte [es:di], 0x33
        mov ax, 0x0402          ; map mask: plane 2
        out dx, ax
plot_two:
        mov byte [es:di], 0x44
stay:   jmp stay
