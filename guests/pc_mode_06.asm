; BIOS mode 06h: see pc_mode.inc.
%define MODE 0x06
%include "pc_mode.inc"
