; bench_intro_music.asm without its music: the same 70 Hz interrupts, no OPL writes.
%define SILENT_MUSIC
%include "bench_intro_music.asm"
