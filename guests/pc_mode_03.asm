; BIOS mode 03h: see pc_mode.inc.
%define MODE 0x03
%include "pc_mode.inc"
