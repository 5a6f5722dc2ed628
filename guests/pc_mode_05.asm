; BIOS mode 05h: see pc_mode.inc.
%define MODE 0x05
%include "pc_mode.inc"
