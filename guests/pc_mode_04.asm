; BIOS mode 04h: see pc_mode.inc.
%define MODE 0x04
%include "pc_mode.inc"
