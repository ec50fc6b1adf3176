// Messages for the player that must never hang a run nobody watches.
#pragma once

// The game library's alert box in white on black with one button. Unattended (tests, no
// display, no game screen) the lines go to standard error instead and the call returns at once.
void media_alert(const char *line1, const char *line2, const char *line3, const char *button);
