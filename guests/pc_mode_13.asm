; BIOS mode 13h: see pc_mode.inc.
%define MODE 0x13
%include "pc_mode.inc"
