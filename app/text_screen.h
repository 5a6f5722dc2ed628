// The console's text mode as the front end enters it.
#pragma once

// enter_text_mode, then the terminal's clear sequence when standard output is a terminal:
// piped output holds only the program's own texts.
void switch_to_text_mode();
