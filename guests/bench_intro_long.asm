; The benchmark guest with many more frames, for the headless free run of the whole
; program: long enough that the start-up is a small part of the measured time.
%define FRAMES 600
%include "bench_intro.asm"
