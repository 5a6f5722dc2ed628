#include "app/text_screen.h"

#include <cstdio>

#include <unistd.h>

#include "app/display_modes.h"

void switch_to_text_mode()
{
    enter_text_mode();
    // Mode 3 clears the screen and puts the cursor at the top left.
    if (::isatty(STDOUT_FILENO))
        std::fputs("\033[H\033[2J", stdout);
}
