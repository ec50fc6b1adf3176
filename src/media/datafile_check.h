// A walk through a datafile from the game folder before the game library loads it.
//
// The library's datafile reader trusts what an object says about itself: it allocates whatever
// size a picture, sample, track or font range claims, runs past the end of a sprite's rows, and
// when any object's loader fails it frees that object's properties twice. So a character
// datafile with one damaged object would crash or hang the game. The walk reads every object
// the way its loader would, through the library's own packfile reading (compressed files
// included), and answers whether all of it is there and within sane limits.
#pragma once

#include <allegro.h>

// True when the library can load every object of the datafile at path: each object's data, as
// its type's loader reads it, lies within the object and the file; pictures (and glyphs) claim
// no more than PNG_MAX_SIDE per side and PNG_MAX_PIXELS in all; samples and tracks no more than
// they hold; fonts have at least one range, ranges in order within the Unicode range and of one
// kind (mono or colour); sprite rows stay within their width and their declared size; palettes
// are whole; nesting stays within DATAFILE_MAX_NESTING. False for anything else, including a
// file that cannot be opened or is no datafile.
bool datafile_well_formed(const char *path);

// load_datafile behind the walk above: nothing for a datafile that does not walk cleanly. A
// datafile with compressed parts is loaded from an uncompressed copy of what the walk read.
DATAFILE *load_walked_datafile(const char *path);

// How deep datafiles may sit inside each other: the library reads them recursively.
inline constexpr int DATAFILE_MAX_NESTING = 8;
