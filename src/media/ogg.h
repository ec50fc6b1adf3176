// Ogg Vorbis data (a datafile object's bytes or an open file) decoded whole into a game-library
// sample, so nothing is decoded while the game runs.
#pragma once

#include <cstdio>

#include <allegro.h>
#include <vorbis/vorbisfile.h>

// One open Ogg Vorbis stream.
struct ogg_source {
  const unsigned char *data = nullptr;    // start of the in-memory data; none for a file source
  const unsigned char *cursor = nullptr;  // read position in the data
  int size = 0;                           // bytes of data; a file source's size at creation
  OggVorbis_File vorbis{};
  int stereo = 0;                         // more than one channel
  int rate = 0;                           // samples per second
  int current_section = -1;               // logical stream of the last read
};

// The data must stay valid and unchanged until the source is released. Returns none on failure.
ogg_source *ogg_from_memory(const void *data, int size);

// On success the source owns the file and closes it when released; on failure the caller
// still owns it.
ogg_source *ogg_from_file(FILE *file);

// A new 16-bit sample holding the whole stream, or none. A stream that ends early leaves the
// rest of the sample silent.
SAMPLE *sample_from_ogg(ogg_source *source);

// Closes the stream (and a file source's file) and frees the record; none does nothing.
void ogg_release(ogg_source *source);
