; BIOS mode 0Fh: see pc_mode.inc.
%define MODE 0x0F
%include "pc_mode.inc"
