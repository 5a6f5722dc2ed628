; BIOS mode 01h: see pc_mode.inc.
%define MODE 0x01
%include "pc_mode.inc"
