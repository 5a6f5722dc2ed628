; A guest for watches on reads of a wide operand under -x: the doubleword at `watched`
; read by an integer load, then by the x87, then the end.
bits 16
org 0x100

        mov eax, [watched]
        fild dword [watched]
        ret

watched dd 0x44332211
