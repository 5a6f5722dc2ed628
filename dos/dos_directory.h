// DOS's functions on the guest's folder itself on the PC (-x): 41h delete, 43h get/set
// the attributes (read-only is the owner's write permission), 4Eh/4Fh find first/next
// through the DTA, 56h rename. Only the folder's regular files are seen or changed.
#pragma once

#include "bios/service_registers.h"

struct PcServices;

ServiceOutcome dos_directory_call(PcServices& pc, ServiceRegisters& regs);
