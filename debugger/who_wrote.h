// The console's "qui" ("who"): the last writes of a byte, with the instruction that made
// each. The first "qui" on a byte starts following it; the writes are known from then on,
// or, where the machine can be run again from the start (-x -c), from the start: it is.
// The pixel report lists the same for the bytes behind a pixel and its DAC entry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cpu/engine/write_log.h"

// Asks "Adresse a suivre : " (DS by default, or a label), then lists or starts.
void who_command();

// After the run again from the start that "qui" asked for: the byte's writes. False when
// no such run was asked for.
bool list_writes_after_replay();

// "  instruction 5, trame 0 : 00 -> 1F par 1586:0105 A20002    MOV [0200],AL": one write,
// with the writing instruction as it disassembles now; what names the value written, if
// anything ("rouge"), before the values.
std::string write_line(const LoggedWrite& write, const char* what = nullptr);

// One thing whose writers are followed: a byte or a DAC entry, named by `where` in the
// texts ("A0001 (A000:0001)", "la couleur 0F du DAC"), its writes the ones that count.
struct FollowedPlace {
    std::string where;
    std::function<std::vector<LoggedWrite>()> writes;
    bool dac_entry = false;
};
// "Dernieres ecritures de ..." and the lines, or that there are none.
void list_place_writes(const FollowedPlace& place);

// The places have just been followed, those marked in is_new for the first time: when one
// is new and the machine can be run again from the start, it is, and they are all listed
// after it; otherwise the new ones are followed from now on and the others listed.
void list_or_replay(const std::vector<FollowedPlace>& places, const std::vector<bool>& is_new);
