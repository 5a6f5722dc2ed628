// One instruction of the -x machine decoded into an operation.
#pragma once

#include "cpu/engine/decoding.h"
#include "cpu/x86/decoder.h"

BlockEnd decode_pc_instruction(DecodeCursor& c, Op& op);

// 0F FF nn: the stubs of the vector table hand service nn to the host (see rom_area.h).
BlockEnd build_host_service(const x86::X86Instruction& insn, DecodeCursor& c, Op& op);
