; End-to-end guest: moves DS so that the debugger's memory commands reach past DS:FFFF
; (DS = 0x0596 puts the guest's own first byte at DS:10000) and past the 1 MB end
; (DS = 0xFFFF).
bits 16
org 0x100

        mov ax, 0x0596          ; 0100  B8 96 05
        mov ds, ax              ; 0103  8E D8
        mov ax, 0xFFFF          ; 0105  B8 FF FF
        mov ds, ax              ; 0108  8E D8
        ret                     ; 010A  C3
