; pc_speaker_tone.asm at divisor 1193: a 1000 Hz tone.
%define TONE_DIVISOR 1193
%include "pc_speaker_tone.asm"
