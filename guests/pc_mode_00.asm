; BIOS mode 00h: see pc_mode.inc.
%define MODE 0x00
%include "pc_mode.inc"
