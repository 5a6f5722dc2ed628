; pc_ticks.asm waiting for each interrupt with HLT: under -c the time the CPU sleeps
; counts as guest time, so the interrupts fall on the same instruction counts.
%define HALT_BETWEEN_TICKS
%include "pc_ticks.asm"
