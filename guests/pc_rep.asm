; pc_ticks.asm filling memory with REP STOSB between the ticks: each REP iteration is an
; instruction of guest time, and the interrupts come in between two iterations.
%define FILL_BETWEEN_TICKS
%include "pc_ticks.asm"
