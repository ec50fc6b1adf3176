// PNG support through loadpng (as a bitmap file type and as a datafile object type) and the
// numbered screenshots.
//
// loadpng gives up on a damaged picture (cut short, broken compressed data, a bad checksum)
// without freeing the bitmap it was filling, and it writes into a bitmap it failed to make when
// the header claims a huge picture. So every PNG from the game folder, a sheet on disk or a
// picture object inside a character datafile, is first read through the PNG library to its end
// without keeping the picture; only a picture that reads cleanly reaches loadpng.
#pragma once

#include <allegro.h>

#include <string>

#include <cstddef>
#include <cstdint>

// Opens loadpng and libpng and registers the ".png" file type and the 'PNG ' datafile object type
// with the game library (once; later calls answer the same); picture objects of that type are
// checked as above before loadpng decodes them. False when either library cannot be opened: PNG
// files then fail to load like damaged ones.
bool register_png();

// The largest picture a file from the game folder may claim: loadpng does not survive a picture
// whose memory cannot be had (it writes into the bitmap it failed to make), so a PNG header that
// claims more is refused before the library sees the file.
inline constexpr long PNG_MAX_SIDE = 16384;
inline constexpr long PNG_MAX_PIXELS = 16L * 1024 * 1024;

// True for a picture size within the limits above and not empty.
bool png_size_within_limits(uint32_t w, uint32_t h);

// True when the bytes are a PNG that the PNG library reads through to its last chunk: every row
// of a picture within the limits above, every checksum of a needed chunk, the end chunk. False
// for anything else, a PNG or not.
bool png_bytes_read_cleanly(const void *bytes, std::size_t size);

// The same for a file: false for a file that begins like a PNG (which loadpng would take on) and
// does not read cleanly or claims too large a picture; true for any other file, a missing one or
// one that is no PNG, which the library refuses without harm.
bool png_file_reads_cleanly(const char *path);

// load_datafile for a datafile from the game folder: nothing for a datafile that does not walk
// cleanly (src/media/datafile_check.h), which the library could not load without harm, and
// nothing when a picture object was refused, as for any object the library cannot load.
DATAFILE *load_datafile_checked(const char *path);

// True once register_png() has succeeded: only then are the 'PNG ' objects of a datafile loaded
// later pictures; before that, or when the libraries are missing, they stay their raw bytes.
bool png_objects_are_pictures();

// True for the stand-in a refused picture object holds inside a datafile loaded without the check.
bool png_object_refused(const void *object);

// The number tried next for a screenshot name; starts at 0 and only grows during a run.
extern int screenshot_counter;
inline constexpr int SCREENSHOT_LAST_NUMBER = 9999;

// Where screenshots go: the folder, and the file of a number in it ("skyhoppy_%04d.png").
std::string screenshot_folder();
std::string screenshot_path(int number);

// Saves the whole picture (the back buffer as composed for this frame) with the current
// palette to the first free screenshot_path, making the folder when it is missing. Returns the
// number used, or -1 when every number is taken or the write failed; a failed write is logged
// and leaves its number to the next try.
int save_screenshot(BITMAP *picture);
// The same for back_buffer, the picture every screen is composed in (the F1 key's action).
int save_screenshot();
