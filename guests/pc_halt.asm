; pc_ticks.asm waiting for each interrupt with HLT: under -c the time the CPU sleeps is
; guest time, so the interrupts fall at the same guest times; a batch's count takes only
; the instructions executed.
%define HALT_BETWEEN_TICKS
%include "pc_ticks.asm"
