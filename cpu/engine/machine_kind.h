#pragma once
// Which CPU the guest sees: the subset, or with -x a real-mode Pentium-class PC.
enum class MachineKind { subset, pc };
inline MachineKind machine_kind = MachineKind::subset;
