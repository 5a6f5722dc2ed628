; BIOS mode 11h: see pc_mode.inc.
%define MODE 0x11
%include "pc_mode.inc"
