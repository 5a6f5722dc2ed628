; pc_frames.inc in mode 12h: 640 x 480, 60 Hz frames.
%define FRAMES_MODE 0x0012
%include "pc_frames.inc"
