; Writers a watch must see: a REP STOSB over a watched buffer (one stop, after its first
; byte), then on the PC of -x the DOS service that sets the INT 1Ch vector and the BIOS
; timer's tick count at 0040:006C while the guest spins.
bits 16
org 0x100

        mov di, buffer          ; buffer at 0120
        mov cx, 16
        mov al, 0x55
        cld
        rep stosb
        mov ax, 0x251C          ; INT 1Ch to DS:DX
        mov dx, tick
        int 0x21
spin:   jmp spin

tick:   iret

        times 0x20 - ($ - $$) db 0x90
buffer: times 16 db 0
