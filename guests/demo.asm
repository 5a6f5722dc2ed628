; The bundled demo intro: a plasma of three moving waves in mode 0x13.
; Written for the interpreter's subset: no JMP, CALL or LOOP (loops close with
; conditional jumps), no segment overrides, no negative ModRM displacements (an 8-bit
; displacement is zero-extended). It never returns: Escape ends it, F12 or Ctrl+C
; goes back to the debugger. It has no timer: its speed is the run's, so it is run with
; -c 29000 (about 420,000 instructions a frame, 70 frames a second).
bits 16
org 0x100

start:
        mov ax, 0x0013          ; 320 x 200, 256 colours
        int 0x10

        mov dx, 0x3C8           ; palette: index 0, then 768 components
        xor al, al
        out dx, al
        inc dx
        mov si, palette
        mov cx, 768
        rep outsb

        mov ax, 0xA000
        mov es, ax
        xor bx, bx              ; BH stays 0: BL indexes the wave table

frame:
        xor di, di
        mov cx, 200             ; CL: rows left, CH: this row's wave term
row:
        mov bl, cl              ; the row's wave runs twice as fast down the screen
        add bl, cl
        add bl, [phase_y]
        mov ch, [bx+wave]
        mov dx, 160             ; two pixels per STOSW
column:
        mov bl, dl              ; wave(2x + phase_x) + wave(2y + phase_y) + wave(x + y + phase_xy)
        add bl, dl
        add bl, [phase_x]
        mov al, [bx+wave]
        add al, ch
        mov bl, dl
        add bl, cl
        add bl, [phase_xy]
        add al, [bx+wave]
        mov ah, al
        stosw
        dec dx
        jnz column
        dec cl
        jnz row

        inc byte [phase_x]      ; the three waves drift at different speeds
        add byte [phase_y], 3
        sub byte [phase_xy], 2
        jnz frame
        jz frame                ; the loop never ends

phase_x:  db 0
phase_y:  db 0
phase_xy: db 0

; One period of a sine-like wave (two parabolas), 0 to 128.
%macro wave_at 1
  %assign wave_x (%1) % 256
  %if wave_x < 128
    %assign wave_v 64 + (wave_x * (128 - wave_x)) / 64
  %else
    %assign wave_v 64 - ((wave_x - 128) * (256 - wave_x)) / 64
  %endif
%endmacro

; A 6-bit DAC component from the wave: 8 to 50, soft rather than saturated.
%macro component_at 1
  wave_at %1
  db 8 + wave_v / 3
%endmacro

wave:
%assign i 0
%rep 256
  wave_at i
  db wave_v
  %assign i i + 1
%endrep

; A cyclic rainbow, so that the colours wrap smoothly where the summed waves wrap:
; red, green and blue follow the wave a third of a period apart.
palette:
%assign i 0
%rep 256
  component_at i
  component_at i + 85
  component_at i + 171
  %assign i i + 1
%endrep
