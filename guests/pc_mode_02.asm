; BIOS mode 02h: see pc_mode.inc.
%define MODE 0x02
%include "pc_mode.inc"
