; BIOS mode 0Dh: see pc_mode.inc.
%define MODE 0x0D
%include "pc_mode.inc"
