; BIOS mode 0Eh: see pc_mode.inc.
%define MODE 0x0E
%include "pc_mode.inc"
