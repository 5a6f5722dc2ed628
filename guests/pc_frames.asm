; pc_frames.inc in mode 13h: 320 x 200, 70 Hz frames.
%define FRAMES_MODE 0x0013
%include "pc_frames.inc"
