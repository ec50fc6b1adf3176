/*
 * Provides fixtures for the media tests. ScratchDir moves the process into a fresh temporary
 * folder and back again. write_wav builds a little-endian 16-bit PCM file by hand, and write_ogg
 * encodes that file with the external oggenc and then deletes it. write_midi writes a fixed
 * one-track file, and the byte and text helpers read or write whole files. While a ScratchDir is
 * alive, relative paths given to these writers land inside its folder.
 */
#include "media/media_support.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

#include "support/game_run.h"

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  std::string tmpl = (fs::temp_directory_path() / "skyhop-media-XXXXXX").string();
  // mkdtemp replaces the six X's inside the string's own buffer, so tmpl then holds the created
  // folder's path.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path = tmpl;
  previous = fs::current_path().string();
  fs::current_path(path);
}

// The error_code overloads keep the destructor from throwing, and the old directory is restored
// before the folder is deleted.
ScratchDir::~ScratchDir() {
  std::error_code ec;
  fs::current_path(previous, ec);
  fs::remove_all(path, ec);
}

namespace {
// Writes the lowest byte first (little-endian), as WAV headers need: v 0x1234 with 2 bytes gives
// 0x34 then 0x12.
void put(std::ofstream &f, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; i++) f.put(char((v >> (8 * i)) & 0xFF));
}
}  // namespace

void write_wav(const std::string &path, int channels, int rate, int frames, double freq) {
  std::ofstream f(path, std::ios::binary);
  // Sample data is two bytes per channel per frame, so mono 1000 frames gives 2000 and a RIFF size
  // of 36 + 2000 = 2036.
  const uint32_t data = uint32_t(frames * channels * 2);
  f.write("RIFF", 4); put(f, 36 + data, 4); f.write("WAVEfmt ", 8);
  put(f, 16, 4); put(f, 1, 2); put(f, uint32_t(channels), 2); put(f, uint32_t(rate), 4);
  put(f, uint32_t(rate * channels * 2), 4); put(f, uint32_t(channels * 2), 2); put(f, 16, 2);
  f.write("data", 4); put(f, data, 4);
  // A tone, a sweep and a little noise: rich enough that the encoder spreads it over many pages.
  uint32_t noise = 12345;
  for (int i = 0; i < frames; i++)
    for (int c = 0; c < channels; c++) {
      // A linear congruential step; bits 16 to 30 give 0..32767, which the scaling below maps to
      // about -1..1.
      noise = noise * 1103515245u + 12345u;
      const double sweep = 300.0 + double(i) * 100.0 / rate;
      // Channel c's tone is at freq times (c + 1), so stereo channels differ; the three peaks sum
      // to 0.6, well below clipping.
      const double v = 0.3 * std::sin(2 * M_PI * freq * (c + 1) * i / rate) +
                       0.2 * std::sin(2 * M_PI * sweep * i / rate) +
                       0.1 * (double((noise >> 16) & 0x7FFF) / 16384.0 - 1.0);
      // The int16_t cast gives two's complement, and the mask keeps its two bytes for put.
      put(f, uint32_t(int16_t(v * 32767)) & 0xFFFF, 2);
    }
}

bool write_ogg(const std::string &path, int channels, int rate, int frames, double freq) {
  const std::string wav = path + ".wav";
  write_wav(wav, channels, rate, frames, freq);
  RunResult r = run_program("/usr/bin/oggenc", {"-Q", "-q", "2", "-o", path, wav}, "");
  fs::remove(wav);
  // Success is judged only by the encoder's exit code; the WAV is removed either way.
  return r.exit_code == 0;
}

void write_midi(const std::string &path) {
  const unsigned char track[] = {0x00, 0xC0, 0x00, 0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0,
                                 0x00, 0xFF, 0x2F, 0x00};
  std::vector<unsigned char> b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
                                  'M', 'T', 'r', 'k', 0, 0, 0, (unsigned char)sizeof track};
  b.insert(b.end(), track, track + sizeof track);
  write_bytes(path, b);
}

std::vector<unsigned char> read_bytes(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::string &path, const std::vector<unsigned char> &bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

void write_text(const std::string &path, const std::string &text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}
