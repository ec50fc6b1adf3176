// Small fixtures for the media tests: a private working folder and sound files made on the spot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Makes a fresh temporary folder the working directory; restores the old one and removes the
// folder on destruction.
struct ScratchDir {
  std::string path, previous;
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;
};

// A 16-bit PCM WAV of a tone; frames per channel.
void write_wav(const std::string &path, int channels, int rate, int frames, double freq = 440.0);
// The same tone as Ogg Vorbis through oggenc; false if the encoder failed.
bool write_ogg(const std::string &path, int channels, int rate, int frames, double freq = 440.0);
// A one-note Standard MIDI file.
void write_midi(const std::string &path);

std::vector<unsigned char> read_bytes(const std::string &path);
void write_bytes(const std::string &path, const std::vector<unsigned char> &bytes);
void write_text(const std::string &path, const std::string &text);
