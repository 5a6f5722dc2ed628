; pc_speaker_tone.asm with INT 8 flipping port 0x61 bit 1 itself: a 500 Hz square wave.
%define TOGGLE_BIT_1
%include "pc_speaker_tone.asm"
