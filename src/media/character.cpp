#include "media/character.h"

#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "base/log.h"
#include "base/paths.h"
#include "media/alert.h"
#include "media/png.h"
#include "media/sound.h"

character_entry *characters = nullptr;
int character_count = 0;
int character_max_index = -1;
int character_selected = 0;

namespace {

constexpr const char *TITLE = "WLASNY WYGLAD   ";
constexpr const char *SKIPPED = "wyglad zostal pominiety  ";
constexpr int LINE_SIZE = 1024;  // lines up to 1023 characters

void copy_name(char *dst, const char *src) {
  std::snprintf(dst, CHARACTER_NAME_SIZE, "%s", src);
}

// A character shipped with the game is read from the game's folder; the player's own ones from
// characters/ of the player's folder (the working directory). Where both hold a folder of the
// same name, the game's is the one listed and loaded.
std::string characters_root(const char *name) {
  const std::string shipped = game_file("characters/");
  if (shipped != "characters/" && exists((shipped + name + "/" + name + ".txt").c_str())) return shipped;
  return "characters/";
}

std::string text_file_path(const char *name) {
  return characters_root(name) + name + "/" + name + ".txt";
}

std::string character_file(const char *name, const std::string &value) {
  return characters_root(name) + name + "/" + value;
}

// The value after a tag: blanks and tabs skipped, then up to the first blank, tab or line end.
std::string tag_value(const char *line, const char *tag) {
  const char *p = line + std::strlen(tag);
  while (*p == ' ' || *p == '\t') p++;
  const char *end = p;
  while (*end && *end != ' ' && *end != '\t' && *end != '\r' && *end != '\n') end++;
  return std::string(p, size_t(end - p));
}

bool starts_with(const char *line, const char *tag) {
  return std::strncmp(line, tag, std::strlen(tag)) == 0;
}

// The value of the first line that begins with the tag, or false when there is none.
bool first_tag_value(FILE *file, const char *tag, std::string *value) {
  std::rewind(file);
  char line[LINE_SIZE];
  while (std::fgets(line, sizeof line, file)) {
    if (starts_with(line, tag)) {
      *value = tag_value(line, tag);
      return true;
    }
  }
  return false;
}

struct file_closer {
  FILE *f;
  ~file_closer() {
    if (f) std::fclose(f);
  }
};

void set_transparent_entry(RGB *palette) {
  palette[0].r = 63;
  palette[0].g = 0;
  palette[0].b = 63;
}

// True when a Standard MIDI file's track chunks lie inside the file as the library reads them
// (header fields at 8, tracks from 14, 1 to 32 of them). The library allocates whatever length
// a track claims before it reads it, so a cut or damaged file would ask for gigabytes; such a
// file is refused as the library would refuse it once the read came up short. Files of other
// kinds are left to the library.
bool midi_chunks_fit(const char *path) {
  FILE *f = std::fopen(path, "rb");
  if (!f) return true;
  std::string bytes;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, got);
  std::fclose(f);
  if (bytes.size() < 4 || bytes.compare(0, 4, "MThd") != 0) return true;
  auto be = [&](std::size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; i++) v = v << 8 | uint8_t(bytes[at + std::size_t(i)]);
    return v;
  };
  if (bytes.size() < 14) return false;
  const uint32_t tracks = be(10, 2);
  if (tracks < 1 || tracks > 32) return false;
  std::size_t at = 14;
  for (uint32_t t = 0; t < tracks; t++) {
    if (bytes.size() - at < 8 || bytes.compare(at, 4, "MTrk") != 0) return false;
    const uint32_t length = be(at + 4, 4);
    if (length > bytes.size() - at - 8) return false;
    at += 8 + length;
  }
  return true;
}

// Loads a sheet the way both the preview and the game do: the depth is probed without
// conversion; an 8-bit sheet stays 8-bit with its own palette, any other is converted to the
// display's format. depth_failed tells which of the two loads failed.
BITMAP *load_sheet(const std::string &path, RGB *palette, bool *depth_failed) {
  // A picture too large to hold, or one the PNG library would give up on partway, counts as one
  // that cannot be read.
  if (!png_file_reads_cleanly(path.c_str())) {
    *depth_failed = true;
    return nullptr;
  }
  const int conversion = get_color_conversion();
  set_color_conversion(COLORCONV_NONE);
  PALETTE probe_palette;
  BITMAP *probe = load_bitmap(path.c_str(), probe_palette);
  set_color_conversion(conversion);
  *depth_failed = probe == nullptr;
  if (!probe) return nullptr;
  const int depth = bitmap_color_depth(probe);
  destroy_bitmap(probe);

  BITMAP *sheet;
  if (depth == 8) {
    set_color_conversion(COLORCONV_NONE);
    sheet = load_bitmap(path.c_str(), palette);
    set_color_conversion(conversion);
    if (sheet) set_transparent_entry(palette);
  } else {
    sheet = load_bitmap(path.c_str(), palette);
  }
  return sheet;
}

// Draws src onto the 16-bit dst with src's transparent colour left out. An 8-bit source goes
// through the selected palette; other depths are converted first.
void draw_transparent_16(BITMAP *dst, BITMAP *src) {
  const int depth = bitmap_color_depth(src);
  if (depth == 8 || depth == 16) {
    draw_sprite(dst, src, 0, 0);
    return;
  }
  BITMAP *converted = create_bitmap_ex(16, src->w, src->h);
  if (!converted) return;
  blit(src, converted, 0, 0, 0, 0, src->w, src->h);
  draw_sprite(dst, converted, 0, 0);
  destroy_bitmap(converted);
}

// A 16-bit copy of the w x h rectangle at (x, y) of the sheet, transparent areas magenta.
BITMAP *cut_frame(BITMAP *sheet, const RGB *palette, int x, int y, int w, int h) {
  PALETTE previous;
  get_palette(previous);
  select_palette(palette);
  BITMAP *copy = create_bitmap_ex(bitmap_color_depth(sheet), w, h);
  BITMAP *frame = create_bitmap_ex(16, w, h);
  if (copy && frame) {
    blit(sheet, copy, x, y, 0, 0, w, h);
    clear_to_color(frame, bitmap_mask_color(frame));
    draw_transparent_16(frame, copy);
  } else if (frame) {
    destroy_bitmap(frame);
    frame = nullptr;
  }
  if (copy) destroy_bitmap(copy);
  unselect_palette();
  select_palette(previous);
  unselect_palette();
  return frame;
}

int object_count(const DATAFILE *d) {
  int n = 0;
  while (d && d[n].type != DAT_END) n++;
  return n;
}

BITMAP *datafile_bitmap(DATAFILE *d, int index) {
  if (index >= object_count(d)) return nullptr;
  if (d[index].type == DAT_BITMAP) return static_cast<BITMAP *>(d[index].dat);
  // Without the PNG libraries a picture object is only its file's bytes, so it is no frame.
  // (The unit tests register the libraries at start-up, so this case is not provoked there.)
  if (d[index].type == DAT_ID('P', 'N', 'G', ' ') && png_objects_are_pictures())
    return static_cast<BITMAP *>(d[index].dat);
  return nullptr;
}

bool copy_datafile_palette(DATAFILE *d, RGB *palette) {
  if (object_count(d) < 1 || d[0].type != DAT_PALETTE) return false;
  std::memcpy(palette, d[0].dat, sizeof(PALETTE));
  return true;
}

// True when both paths name one folder (or neither exists).
bool same_folder(const std::string &a, const std::string &b) {
  struct stat sa, sb;
  const bool has_a = ::stat(a.c_str(), &sa) == 0, has_b = ::stat(b.c_str(), &sb) == 0;
  if (!has_a || !has_b) return has_a == has_b;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Folders under characters/ that hold their text file; collects the names when names is given.
struct folder_scan {
  int found = 0;
  int capacity = 0;
  character_entry *entries = nullptr;
};

int visit_folder(const char *path, int, void *param) {
  auto *scan = static_cast<folder_scan *>(param);
  const char *name = get_filename(path);
  if (!name || name[0] == '.' || name[0] == 0) return 0;
  std::string text = std::string(path) + "/" + name + ".txt";
  if (!exists(text.c_str())) return 0;
  if (!scan->entries) {
    scan->found++;
    return 0;
  }
  if (scan->found >= scan->capacity) return 0;  // the folder changed between the two listings
  // The player's folder of a name the game ships is not listed a second time.
  for (int i = 0; i < scan->found; i++)
    if (strcasecmp(scan->entries[i].name, name) == 0) return 0;
  character_entry &e = scan->entries[scan->found];
  // A name that does not fit the entry could never be loaded again by it (nor remembered by a
  // profile), so such a folder is left out like one whose preview fails.
  BITMAP *preview = std::strlen(name) < sizeof e.name
                        ? character_preview(name, &e.uses_datafile, e.palette)
                        : nullptr;
  log_msg(" %s: %s", name, preview ? "ok" : "error");
  if (preview) {
    e.preview = preview;
    copy_name(e.name, name);
    scan->found++;
  } else {
    *allegro_errno = 0;
  }
  return 0;
}

// A game that cannot start keeps nothing of a half-loaded character: a later attempt starts
// from an empty record again, so what was made here would otherwise never be released.
bool drop_partial_frames(character *c) {
  for (BITMAP *&f : c->frames) {
    if (f) destroy_bitmap(f);
    f = nullptr;
  }
  if (c->datafile) unload_datafile(c->datafile);
  c->datafile = nullptr;
  return false;
}

void destroy_sample_slot(SAMPLE **slot, const char *label) {
  if (!*slot) return;
  destroy_sample(*slot);
  *slot = nullptr;
  log_msg("    destroying %s", label);
}

}  // namespace

BITMAP *character_preview(const char *name, int *uses_datafile_out, RGB *palette_out) {
  FILE *file = std::fopen(text_file_path(name).c_str(), "r");
  if (!file) return nullptr;
  file_closer closer{file};
  std::string value;

  if (first_tag_value(file, "[frames]", &value)) {
    *uses_datafile_out = 0;
    const std::string path = character_file(name, value);
    bool depth_failed = false;
    BITMAP *sheet = load_sheet(path, palette_out, &depth_failed);
    if (!sheet) {
      media_alert(TITLE, ((depth_failed ? "failed depth loading: " : "blad ladowania: ") + path).c_str(),
                  SKIPPED, "OK");
      return nullptr;
    }
    const int bg = getpixel(sheet, 0, 0);
    int x = 0, y = 0;
    bool found = false;
    for (x = 0; x < sheet->w && !found; x++) {
      for (y = 0; y < sheet->h; y++) {
        if (getpixel(sheet, x, y) != bg) {
          found = true;
          break;
        }
      }
      if (found) break;
    }
    if (!found) {
      media_alert(TITLE, ("blad ladowania: " + path).c_str(),
                  "kolor tla ramki musi byc indexem 255(nie ma takiego pixela)         ", "OK");
      x = sheet->w;
      y = 0;
    }
    // The preview counts a frame's run up to the image border.
    int w = 0, h = 0;
    while (x + w < sheet->w && getpixel(sheet, x + w, y) != bg) w++;
    while (y + h < sheet->h && getpixel(sheet, x, y + h) != bg) h++;
    // A sheet with no frame still gives the character an (empty) preview.
    BITMAP *preview;
    if (w > 0 && h > 0) {
      preview = cut_frame(sheet, palette_out, x, y, w, h);
    } else {
      preview = create_bitmap_ex(16, 1, 1);
      if (preview) clear_to_color(preview, bitmap_mask_color(preview));
    }
    destroy_bitmap(sheet);
    return preview;
  }

  if (!first_tag_value(file, "[datafile]", &value)) return nullptr;
  *uses_datafile_out = 1;
  const std::string path = character_file(name, value);
  DATAFILE *d = load_datafile_checked(path.c_str());
  BITMAP *first = datafile_bitmap(d, CHARACTER_DAT_FIRST_FRAME);
  if (!d || !first || !copy_datafile_palette(d, palette_out)) {
    if (d) unload_datafile(d);
    media_alert(TITLE, ("blad ladowania: " + path).c_str(), SKIPPED, "OK");
    return nullptr;
  }
  set_transparent_entry(palette_out);
  BITMAP *preview = create_bitmap_ex(bitmap_color_depth(first), first->w, first->h);
  if (preview) {
    clear_bitmap(preview);
    blit(first, preview, 0, 0, 0, 0, first->w, first->h);
  }
  unload_datafile(d);
  return preview;
}

bool scan_characters() {
  release_characters();
  // The game's characters first, then the player's own, unless both are the same folder.
  std::vector<std::string> patterns{game_file("characters/*")};
  if (patterns[0] != "characters/*" && !same_folder(game_file("characters"), "characters"))
    patterns.push_back("characters/*");
  folder_scan count_pass;
  for (const std::string &pattern : patterns) for_each_file_ex(pattern.c_str(), FA_DIREC, 0, visit_folder, &count_pass);
  if (count_pass.found == 0) return false;

  folder_scan fill_pass;
  fill_pass.capacity = count_pass.found;
  fill_pass.entries = new character_entry[count_pass.found];
  for (const std::string &pattern : patterns) for_each_file_ex(pattern.c_str(), FA_DIREC, 0, visit_folder, &fill_pass);
  characters = fill_pass.entries;
  character_count = fill_pass.found;
  if (character_count == 0) {
    release_characters();
    return false;
  }
  character_max_index = character_count - 1;
  for (int i = 0; i < character_count; i++) characters[i].usable = characters[i].preview != nullptr;
  if (character_selected > character_max_index) character_selected = 0;
  return true;
}

void release_characters() {
  if (characters) {
    for (int i = 0; i < character_count; i++)
      if (characters[i].preview) destroy_bitmap(characters[i].preview);
    delete[] characters;
  }
  characters = nullptr;
  character_count = 0;
  character_max_index = -1;
}

int find_character(const char *name) {
  for (int i = 0; i < character_count; i++)
    if (strcasecmp(characters[i].name, name) == 0) return i;
  return -1;
}

void character_init(character *c, const char *name, int uses_datafile) {
  *c = character{};
  copy_name(c->name, name);
  c->uses_datafile = uses_datafile;
}

bool character_load_frames(character *c) {
  FILE *file = std::fopen(text_file_path(c->name).c_str(), "r");
  if (!file) return false;
  file_closer closer{file};
  std::string value;

  if (c->uses_datafile) {
    if (!first_tag_value(file, "[datafile]", &value)) return false;
    const std::string path = character_file(c->name, value);
    c->datafile = load_datafile_checked(path.c_str());
    if (!c->datafile) {
      media_alert(TITLE, ("blad ladowania: " + path).c_str(), SKIPPED, "OK");
      return false;
    }
    // Fewer than 15 frame pictures fails like a sheet with too few frames.
    int present = 0;
    while (present < CHARACTER_FRAME_COUNT &&
           datafile_bitmap(c->datafile, CHARACTER_DAT_FIRST_FRAME + present))
      present++;
    if (present < CHARACTER_FRAME_COUNT || !copy_datafile_palette(c->datafile, c->palette)) {
      media_alert(TITLE, ("not enough frames in " + path).c_str(),
                  ("or unaligned frames (ERR: " + std::to_string(present) + ")").c_str(), "OK");
      return drop_partial_frames(c);
    }
    select_palette(c->palette);
    for (int k = 0; k < CHARACTER_FRAME_COUNT; k++) {
      BITMAP *src = datafile_bitmap(c->datafile, CHARACTER_DAT_FIRST_FRAME + k);
      c->frames[k] = create_bitmap_ex(16, src->w, src->h);
      if (!c->frames[k]) break;
      clear_to_color(c->frames[k], bitmap_mask_color(c->frames[k]));
      draw_transparent_16(c->frames[k], src);
    }
    unselect_palette();
    for (BITMAP *f : c->frames)
      if (!f) return drop_partial_frames(c);
    return true;
  }

  if (!first_tag_value(file, "[frames]", &value)) return false;
  const std::string path = character_file(c->name, value);
  bool depth_failed = false;
  BITMAP *sheet = load_sheet(path, c->palette, &depth_failed);
  if (!sheet) {
    media_alert(TITLE, ("blad ladowania: " + path).c_str(), SKIPPED, "OK");
    return false;
  }
  const int bg = getpixel(sheet, 0, 0);
  int k = 0, x = 0, y = 0;
  for (;;) {
    if (getpixel(sheet, x, y) == bg || x >= sheet->w) {
      if (x >= sheet->w) {
        media_alert(TITLE, ("not enough frames in " + path).c_str(),
                    ("or unaligned frames (ERR: " + std::to_string(k) + ")").c_str(), "OK");
        destroy_bitmap(sheet);
        return drop_partial_frames(c);
      }
      if (++y >= sheet->h) {
        x++;
        y = 0;
      }
      continue;
    }
    // The top-left corner of a frame. The game stops one pixel before the right and bottom
    // border, so a frame touching the border loses its last column or row.
    int w = 0, h = 0;
    while (x + w < sheet->w - 1 && getpixel(sheet, x + w, y) != bg) w++;
    while (y + h < sheet->h - 1 && getpixel(sheet, x, y + h) != bg) h++;
    if (w == 0 || h == 0) {
      if (screen) clear_bitmap(screen);
      set_palette(desktop_palette);
      media_alert(TITLE, ("failed to load " + path).c_str(),
                  "palette might be messed up or frames are too few or unaligned", "OK");
      if (screen) clear_bitmap(screen);
      destroy_bitmap(sheet);
      return drop_partial_frames(c);
    }
    c->frames[k] = cut_frame(sheet, c->palette, x, y, w, h);
    if (!c->frames[k]) {
      destroy_bitmap(sheet);
      return drop_partial_frames(c);
    }
    k++;
    x += w;
    y = 0;
    if (k == CHARACTER_FRAME_COUNT) {
      destroy_bitmap(sheet);
      return true;
    }
  }
}

bool character_load_sounds(character *c) {
  FILE *file = std::fopen(text_file_path(c->name).c_str(), "r");
  if (!file) return false;
  file_closer closer{file};

  if (c->uses_datafile) {
    log_msg("  loading from datafile");
    static const char *const labels[] = {"jump lo", "jump med", "jump hi", "yo",
                                         "wazup",   "falling",  "edge",    "bg music"};
    SAMPLE **slots[] = {&c->jump_lo, &c->jump_med, &c->jump_hi, &c->greeting,
                        &c->pause,   &c->death,    &c->edge,    &c->music};
    const int count = object_count(c->datafile);
    for (int k = CHARACTER_DAT_FIRST_SOUND; k <= CHARACTER_DAT_LAST_SOUND; k++) {
      if (count < k + 2) break;  // the file holds one further object after its last sound
      const int i = k - CHARACTER_DAT_FIRST_SOUND;
      log_msg("    loading %s", labels[i]);
      if (c->datafile[k].type == DAT_SAMPLE) {
        // Taken over: cleared in the datafile so that unloading it leaves the sample alone.
        *slots[i] = static_cast<SAMPLE *>(c->datafile[k].dat);
        c->datafile[k].dat = nullptr;
      } else {
        *slots[i] = sample_from_datafile_ogg(c->datafile, k);
      }
    }
    return true;
  }

  log_msg("  loading from txtfile");
  struct tag_slot {
    const char *tag;
    SAMPLE **slot;
  };
  const tag_slot tags[] = {{"[greeting]", &c->greeting}, {"[edge]", &c->edge},
                           {"[pause]", &c->pause},       {"[death]", &c->death},
                           {"[jumplo]", &c->jump_lo},    {"[jumpmed]", &c->jump_med},
                           {"[jumphi]", &c->jump_hi},    {"[bgmusic]", &c->music}};
  char line[LINE_SIZE];
  while (std::fgets(line, sizeof line, file)) {
    for (const tag_slot &t : tags) {
      if (!starts_with(line, t.tag)) continue;
      const std::string path = character_file(c->name, tag_value(line, t.tag));
      // A later line with the same tag wins; the earlier sound is released, not leaked. For the
      // music that holds across its two kinds: a MIDI line after a sample line (or the other
      // way round) must not leave the earlier piece in place, since a sample would be played
      // before any MIDI.
      if (t.slot == &c->music) {
        if (c->music) destroy_sample(c->music);
        if (c->music_midi) destroy_midi(c->music_midi);
        c->music = nullptr;
        c->music_midi = nullptr;
        if (has_extension(path.c_str(), "mid") || has_extension(path.c_str(), "midi")) {
          if (midi_chunks_fit(path.c_str())) c->music_midi = load_midi(path.c_str());
          continue;
        }
      }
      SAMPLE *sample = load_sound_file(t.tag, path.c_str());
      if (*t.slot) destroy_sample(*t.slot);
      *t.slot = sample;
    }
  }
  return true;
}

void character_free(character *c) {
  if (c->uses_datafile && c->datafile) {
    log_msg("    destroying %s", "datafile");
    unload_datafile(c->datafile);
  }
  bool had_frames = false;
  for (BITMAP *&f : c->frames) {
    if (f) {
      destroy_bitmap(f);
      had_frames = true;
    }
    f = nullptr;
  }
  if (had_frames && !c->uses_datafile) log_msg("    destroying %s", "frames");
  destroy_sample_slot(&c->jump_lo, "jump lo");
  destroy_sample_slot(&c->jump_med, "jump med");
  destroy_sample_slot(&c->jump_hi, "jump hi");
  destroy_sample_slot(&c->death, "fall");
  destroy_sample_slot(&c->edge, "edge");
  destroy_sample_slot(&c->greeting, "yo");
  destroy_sample_slot(&c->pause, "wazup");
  destroy_sample_slot(&c->music, "bg music");
  if (c->music_midi) {
    destroy_midi(c->music_midi);
    log_msg("    destroying %s", "bg midi");
  }
  *c = character{};
  copy_name(c->name, "brak");
}
