// The fades through black between screens, presented through the frame driver. (The library's
// own fade_in/fade_out are palette fades; these work on 16-bit pictures.)
#pragma once

struct BITMAP;

// Fades the current screen picture to black, one step of the level per tick (step 16 takes 16
// ticks, 255 one tick), composing in back_buffer; the screen ends black.
void fade_out_screen(int step);

// Brings bitmap up out of black the same way; the screen keeps the picture at the end.
void fade_in_screen(BITMAP *bitmap, int step);
