; BIOS mode 10h: see pc_mode.inc.
%define MODE 0x10
%include "pc_mode.inc"
