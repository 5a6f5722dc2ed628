; BIOS mode 07h: see pc_mode.inc.
%define MODE 0x07
%include "pc_mode.inc"
