#include "media/png.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <png.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "base/display.h"
#include "base/log.h"
#include "media/datafile_check.h"

int screenshot_counter = 0;

namespace {

constexpr int PNG_OBJECT = DAT_ID('P', 'N', 'G', ' ');

// What the game calls in libpng and loadpng. Both are opened by name when the game first wants
// PNG support rather than by the loader at start-up: a replay check never reads a picture, and a
// score service pays for every library mapped and relocated, once per uploaded file. The handles
// stay open for the whole run, since loadpng's loaders are registered with the game library.
struct png_calls {
  decltype(&::png_create_read_struct) create_read_struct;
  decltype(&::png_create_info_struct) create_info_struct;
  decltype(&::png_destroy_read_struct) destroy_read_struct;
  decltype(&::png_set_read_fn) set_read_fn;
  decltype(&::png_get_io_ptr) get_io_ptr;
  decltype(&::png_error) error;
  decltype(&::png_longjmp) longjmp;
  decltype(&::png_set_longjmp_fn) set_longjmp_fn;
  decltype(&::png_read_info) read_info;
  decltype(&::png_get_image_width) get_image_width;
  decltype(&::png_get_image_height) get_image_height;
  decltype(&::png_set_interlace_handling) set_interlace_handling;
  decltype(&::png_read_update_info) read_update_info;
  decltype(&::png_get_rowbytes) get_rowbytes;
  decltype(&::png_read_row) read_row;
  decltype(&::png_read_end) read_end;
  int (*loadpng_init)();
  BITMAP *(*load_memory_png)(const void *buffer, int buffer_size, RGB *palette);
};
png_calls png;
bool png_objects_registered = false;

template <typename F>
bool resolve(void *library, const char *name, F &call) {
  call = reinterpret_cast<F>(dlsym(library, name));
  return call != nullptr;
}

bool open_png_libraries() {
  void *loadpng = dlopen(SKYHOP_LOADPNG_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  void *libpng = loadpng ? dlopen(SKYHOP_LIBPNG_LIBRARY, RTLD_NOW | RTLD_LOCAL) : nullptr;
  return libpng && resolve(libpng, "png_create_read_struct", png.create_read_struct) &&
         resolve(libpng, "png_create_info_struct", png.create_info_struct) &&
         resolve(libpng, "png_destroy_read_struct", png.destroy_read_struct) &&
         resolve(libpng, "png_set_read_fn", png.set_read_fn) && resolve(libpng, "png_get_io_ptr", png.get_io_ptr) &&
         resolve(libpng, "png_error", png.error) && resolve(libpng, "png_longjmp", png.longjmp) &&
         resolve(libpng, "png_set_longjmp_fn", png.set_longjmp_fn) &&
         resolve(libpng, "png_read_info", png.read_info) &&
         resolve(libpng, "png_get_image_width", png.get_image_width) &&
         resolve(libpng, "png_get_image_height", png.get_image_height) &&
         resolve(libpng, "png_set_interlace_handling", png.set_interlace_handling) &&
         resolve(libpng, "png_read_update_info", png.read_update_info) &&
         resolve(libpng, "png_get_rowbytes", png.get_rowbytes) && resolve(libpng, "png_read_row", png.read_row) &&
         resolve(libpng, "png_read_end", png.read_end) && resolve(loadpng, "loadpng_init", png.loadpng_init) &&
         resolve(loadpng, "load_memory_png", png.load_memory_png);
}

// Where the trial read takes its bytes from: an open file or a block of memory.
struct png_source {
  std::FILE *file = nullptr;
  const unsigned char *bytes = nullptr;
  std::size_t size = 0, at = 0;
};

void read_source(png_structp reader, png_bytep out, png_size_t n) {
  auto *source = static_cast<png_source *>(png.get_io_ptr(reader));
  if (source->file) {
    if (std::fread(out, 1, n, source->file) != n) png.error(reader, "cut short");
    return;
  }
  if (source->size - source->at < n) png.error(reader, "cut short");
  std::memcpy(out, source->bytes + source->at, n);
  source->at += n;
}

// The library's complaints are the answer here, not something to print.
[[noreturn]] void quiet_error(png_structp reader, png_const_charp) {
  png.longjmp(reader, 1);
  std::abort();  // png_longjmp does not return
}
void quiet_warning(png_structp, png_const_charp) {}

// Every row of every pass into one scratch row, then the chunks after the picture up to the end
// chunk: what loadpng reads. The library leaves through the jump set by the caller on an error.
bool read_every_row(png_structp reader, png_infop info, std::vector<png_byte> &row) {
  png.read_info(reader, info);
  const png_uint_32 height = png.get_image_height(reader, info);
  if (!png_size_within_limits(png.get_image_width(reader, info), height)) return false;
  const int passes = png.set_interlace_handling(reader);
  png.read_update_info(reader, info);
  row.resize(png.get_rowbytes(reader, info));
  for (int pass = 0; pass < passes; pass++)
    for (png_uint_32 y = 0; y < height; y++) png.read_row(reader, row.data(), nullptr);
  png.read_end(reader, info);
  return true;
}

bool reads_cleanly(png_source &source) {
  if (!register_png()) return false;
  png_structp reader = png.create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
  if (!reader) return false;
  png_infop info = png.create_info_struct(reader);
  if (!info) {
    png.destroy_read_struct(&reader, nullptr, nullptr);
    return false;
  }
  png.set_read_fn(reader, &source, read_source);
  // Lives in memory (its address is passed on), so the jump back leaves it intact to free.
  std::vector<png_byte> row;
  volatile bool ok = false;
  if (setjmp(*png.set_longjmp_fn(reader, std::longjmp, sizeof(std::jmp_buf))) == 0)
    ok = read_every_row(reader, info, row);
  png.destroy_read_struct(&reader, &info, nullptr);
  return ok;
}

// Stand-ins for refused picture objects. The library's datafile loader must never see an object
// fail: its error path frees the object's properties twice, so a datafile written with names
// (as its grabber does by default) would crash the game. A refused object becomes a 1x1 picture
// listed here instead, and load_datafile_checked fails the whole datafile for it.
std::set<const void *> refused_objects;

void *refused_object() {
  BITMAP *stand_in = create_bitmap_ex(8, 1, 1);
  if (stand_in) refused_objects.insert(stand_in);
  return stand_in;
}

// A 'PNG ' object of a datafile: its bytes, read as they come (a damaged size claims no memory
// the file does not hold), checked, then decoded by loadpng as its own loader would.
void *load_png_object(PACKFILE *file, long size) {
  if (size <= 0 || size > INT_MAX) return refused_object();
  try {
    std::vector<unsigned char> bytes;
    while (long(bytes.size()) < size) {
      const std::size_t had = bytes.size();
      const long piece = std::min<long>(size - long(had), 1L << 16);
      bytes.resize(had + std::size_t(piece));
      if (pack_fread(bytes.data() + had, piece, file) != piece) return refused_object();
    }
    if (!png_bytes_read_cleanly(bytes.data(), bytes.size())) return refused_object();
    BITMAP *picture = png.load_memory_png(bytes.data(), int(bytes.size()), nullptr);
    return picture ? picture : refused_object();
  } catch (const std::bad_alloc &) {
    return refused_object();
  }
}

void destroy_png_object(void *picture) {
  if (!picture) return;
  refused_objects.erase(picture);
  destroy_bitmap(static_cast<BITMAP *>(picture));
}

bool holds_refused_object(const DATAFILE *d) {
  for (; d && d->type != DAT_END; d++) {
    if (d->type == PNG_OBJECT && refused_objects.count(d->dat)) return true;
    if (d->type == DAT_FILE && holds_refused_object(static_cast<const DATAFILE *>(d->dat))) return true;
  }
  return false;
}

}  // namespace

bool register_png() {
  static const bool registered = [] {
    if (!open_png_libraries()) return false;
    // Registers the ".png" file type and the 'PNG ' datafile object type in one go; then our
    // loader of the object type replaces loadpng's, which decodes unchecked.
    png.loadpng_init();
    register_datafile_object(PNG_OBJECT, load_png_object, destroy_png_object);
    png_objects_registered = true;
    return true;
  }();
  return registered;
}

DATAFILE *load_datafile_checked(const char *path) {
  DATAFILE *d = load_walked_datafile(path);
  if (d && holds_refused_object(d)) {
    unload_datafile(d);
    return nullptr;
  }
  return d;
}

bool png_objects_are_pictures() { return png_objects_registered; }

bool png_object_refused(const void *object) { return object && refused_objects.count(object) != 0; }

bool png_bytes_read_cleanly(const void *bytes, std::size_t size) {
  png_source source;
  source.bytes = static_cast<const unsigned char *>(bytes);
  source.size = size;
  return reads_cleanly(source);
}

bool png_size_within_limits(uint32_t w, uint32_t h) {
  if (w == 0 || h == 0 || w > uint32_t(PNG_MAX_SIDE) || h > uint32_t(PNG_MAX_SIDE)) return false;
  return uint64_t(w) * uint64_t(h) <= uint64_t(PNG_MAX_PIXELS);
}

bool png_file_reads_cleanly(const char *path) {
  std::FILE *f = std::fopen(path, "rb");
  if (!f) return true;
  // loadpng takes on a file whose first four bytes are those of a PNG signature.
  unsigned char head[4];
  static const unsigned char signature_start[4] = {0x89, 'P', 'N', 'G'};
  const bool like_png =
      std::fread(head, 1, sizeof head, f) == sizeof head && std::memcmp(head, signature_start, sizeof head) == 0;
  bool ok = true;
  if (like_png) {
    std::rewind(f);
    png_source source;
    source.file = f;
    ok = reads_cleanly(source);
  }
  std::fclose(f);
  return ok;
}

std::string screenshot_folder() { return "screenshots"; }

std::string screenshot_path(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "/skyhoppy_%04d.png", number);
  return screenshot_folder() + name;
}

int save_screenshot(BITMAP *picture) {
  std::string name;
  int number;
  // The bound is tested after every try, so the last number ever written is 9998, and once the
  // counter has passed 9999 nothing more is written in this run.
  do {
    number = screenshot_counter;
    name = screenshot_path(number);
    screenshot_counter++;
    if (screenshot_counter > SCREENSHOT_LAST_NUMBER) {
      log_msg("*** Za duzo screenshotow w ich folderze! Usun kilka i sprobuj ponownie.      ");
      return -1;
    }
  } while (exists(name.c_str()));
  if (!picture) return number;
  // A player who deleted the folder still gets the picture.
  const std::string folder = screenshot_folder();
  if (!file_exists(folder.c_str(), FA_DIREC | FA_HIDDEN | FA_RDONLY | FA_SYSTEM | FA_ARCH, nullptr))
    mkdir(folder.c_str(), 0755);
  PALETTE palette;
  get_palette(palette);
  BITMAP *whole = create_sub_bitmap(picture, 0, 0, picture->w, picture->h);
  const bool saved = whole && save_bitmap(name.c_str(), whole, palette) == 0;
  if (whole) destroy_bitmap(whole);
  if (!saved) {
    log_msg("*** screenshot %s could not be saved", name.c_str());
    screenshot_counter = number;  // the next try takes the same number
    return -1;
  }
  return number;
}

int save_screenshot() { return save_screenshot(back_buffer); }
