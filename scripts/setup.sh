#!/bin/sh
# Installs whatever the build, the game and the tests need (Debian 12, as root), then configures
# and builds the game folder in build/. Does nothing that is already done. `setup.sh tests` also
# installs what only the tests need (the aarch64 and s390x cross compilers and qemu-user for the
# replay check on other processors, desktop-file-validate for the installed desktop entry, openbox
# and wmctrl for the window tests under a window manager (wmctrl asks a window to close as its
# close button does), appstream, man-db and lintian for the package's
# checks, ffmpeg (ffprobe and a decoder independent of ours) and chromium (a browser playing it)
# for the exported videos).
set -eu
cd "$(dirname "$0")/.."

PACKAGES="build-essential cmake pkg-config git
liballegro4-dev libloadpng4-dev libpng-dev libvorbis-dev vorbis-tools
libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
libgtest-dev libgmock-dev googletest libbenchmark-dev
xvfb xauth xdotool x11-utils imagemagick libxml2-utils
clang libclang-rt-14-dev
fonts-dejavu-core libfreetype-dev python3-pil sox
fluidsynth timgm6mb-soundfont fonts-comic-neue fonts-leckerli-one"
# The score server: HTTP, its two databases; its tests start a throwaway PostgreSQL and check the
# systemd unit, its benchmark loads it with wrk.
PACKAGES="$PACKAGES libcpp-httplib-dev libsqlite3-dev libpq-dev libssl-dev"
# The game's score-server client.
PACKAGES="$PACKAGES libcurl4-openssl-dev ca-certificates"
if [ "${1:-}" = tests ]; then
  PACKAGES="$PACKAGES postgresql-15 systemd wrk"
  # The server's pages are checked in a real headless browser driven by Selenium.
  PACKAGES="$PACKAGES chromium chromium-driver python3-selenium"
fi
if [ "${1:-}" = tests ]; then
  PACKAGES="$PACKAGES g++-aarch64-linux-gnu g++-s390x-linux-gnu qemu-user desktop-file-utils openbox wmctrl appstream man-db lintian ffmpeg chromium"
fi

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing
fi

JOBS=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$JOBS"
