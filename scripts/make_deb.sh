#!/bin/sh
# Makes the Debian package of the game from a build tree:
#
#   ./scripts/make_deb.sh [BUILD_DIR]       (default build; writes BUILD_DIR/skyhop_<version>_<arch>.deb)
#
# A BUILD_DIR that is not configured yet (a fresh clone) is configured first, as an optimised
# build (RelWithDebInfo). It builds what the package needs, installs the component `deb` into a staging folder with
# --prefix /usr (the program in /usr/games, its data in /usr/share/games/skyhop), computes the
# Depends line with dpkg-shlibdeps, and packs the folder with dpkg-deb. When the build has the
# score servers' verifier (skyhop-check), it is packed into a package of its own beside the game's.
# Then lintian, where installed, reports on the package(s).
set -eu
cd "$(dirname "$0")/.."
if [ ! -f "${1:-build}/CMakeCache.txt" ]; then
  cmake -S . -B "${1:-build}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
build=$(cd "${1:-build}" && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

cmake --build "$build" -j "$JOBS" --target skyhop skyhop_check game_folder icons package_files
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
work="$build/deb"
rm -rf "$work"
mkdir -p "$work/debian"

# dpkg-shlibdeps wants a source package's control file in the folder it runs in.
printf 'Source: skyhop\n\nPackage: skyhop\nArchitecture: any\n' >"$work/debian/control"

# The libraries a program's Depends line comes from: those it is linked with, and those it opens
# by name while it runs (the PNG libraries, see CMakeLists.txt). For the latter a stub program
# linked with them stands in, so their packages are computed the same way.
depends_of() {  # FILE...
  (cd "$work" && dpkg-shlibdeps -O -xskyhop "$@" 2>"$work/shlibdeps.log") | sed -n 's/^shlibs:Depends=//p'
}

# stage COMPONENT: a clean staging folder with the component installed, stripped, modes as a
# package wants them.
stage() {
  dir="$work/$1"
  rm -rf "$dir"
  DESTDIR="$dir" cmake --install "$build" --component "$1" --prefix /usr --strip >/dev/null
  # What the compiler notes in a binary besides the symbols --strip removed.
  for program in "$dir"/usr/games/* "$dir"/usr/bin/*; do
    [ -f "$program" ] && strip --remove-section=.comment --remove-section=.note "$program"
  done
  chmod -R u+rwX,go+rX,go-w "$dir"
  printf '%s\n' "$dir"
}

# control DIR PACKAGE SECTION DEPENDS SUMMARY DESCRIPTION: the package's control file and md5sums.
control() {
  mkdir -p "$1/DEBIAN"
  size=$(du -sk --exclude=DEBIAN "$1" | cut -f1)
  {
    printf 'Package: %s\nVersion: %s\nArchitecture: %s\n' "$2" "$version" "$arch"
    printf 'Maintainer: Skyhop developers <skyhop@example.org>\nInstalled-Size: %s\n' "$size"
    [ -n "$4" ] && printf 'Depends: %s\n' "$4"
    printf 'Section: %s\nPriority: optional\nHomepage: https://skyhop.example.org\n' "$3"
    printf 'Description: %s\n%s\n' "$5" "$6"
  } >"$1/DEBIAN/control"
  (cd "$1" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0 md5sum) \
    >"$1/DEBIAN/md5sums"
  chmod 644 "$1/DEBIAN/control" "$1/DEBIAN/md5sums"
}

# The game.
game=$(stage deb)
loadpng=$(sed -n 's/^SKYHOP_LOADPNG_SO:FILEPATH=//p' "$build/CMakeCache.txt")
libpng=$(sed -n 's/^SKYHOP_LIBPNG_SO:FILEPATH=//p' "$build/CMakeCache.txt")
video=""
for lib in AVUTIL AVCODEC AVFORMAT SWSCALE; do
  video="$video $(sed -n "s/^SKYHOP_${lib}_SO:FILEPATH=//p" "$build/CMakeCache.txt")"
done
# shellcheck disable=SC2086
echo 'int main(void) { return 0; }' | cc -x c - -x none -o "$work/opened-by-name" -Wl,--no-as-needed "$loadpng" "$libpng" $video
depends=$(depends_of "$game/usr/games/skyhop" "$work/opened-by-name")
[ -n "$depends" ] || { cat "$work/shlibdeps.log"; echo "dpkg-shlibdeps found no libraries" >&2; exit 1; }
control "$game" skyhop games "$depends" "arcade climbing game: run, jump and bounce up an endless shaft" \
" Skyhop is a single-player arcade climbing game. Run, jump and bounce off
 the walls up an endless shaft of floors while the view scrolls ever
 faster; running jumps climb several floors at once, and quick jumps of
 two floors or more make combos. Falling off the bottom ends the game.
 .
 Profiles with statistics and ranks, fifteen high-score tables, replays
 of every game with a headless check of their results, games with your
 own rules and characters of your own. Each user's settings, profiles,
 replays and screenshots are kept in their home folder."
games_deb="$build/skyhop_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$game" "$games_deb" >/dev/null
echo "$games_deb"
debs="$games_deb"

# The verifier, for score servers: no game library, no X11, no sound.
if grep -q 'CMAKE_INSTALL_COMPONENT STREQUAL "check"' "$build/cmake_install.cmake" 2>/dev/null; then
  check=$(stage check)
  check_depends=$(depends_of "$check/usr/bin/skyhop-check")
  control "$check" skyhop-check utils "$check_depends" "replay verifier of the Skyhop game for score servers" \
" skyhop-check plays a Skyhop replay file through under the game's rules
 without any display, sound or game library, and prints an XML report
 comparing the results the file claims with the results the rules give."
  check_deb="$build/skyhop-check_${version}_${arch}.deb"
  dpkg-deb --root-owner-group -Zxz --build "$check" "$check_deb" >/dev/null
  echo "$check_deb"
  debs="$debs $check_deb"
fi

if command -v lintian >/dev/null 2>&1; then
  # shellcheck disable=SC2086
  lintian -I --pedantic $debs || true
fi

# The score server: a package of its own (skyhop-server), made by its own script.
./scripts/make_server_deb.sh "$build"
