// Which set-1 key a key of the window (an SDL scancode, a position on the keyboard) is.
#pragma once

#include <optional>

#include <SDL_scancode.h>

#include "devices/set_one_keys.h"

// Keys that a PC keyboard has; nothing for the others (media keys and the like).
std::optional<SetOneKey> set_one_key_for(SDL_Scancode scancode);
