; BIOS mode 12h: see pc_mode.inc.
%define MODE 0x12
%include "pc_mode.inc"
