#!/bin/sh
# Makes the score server's Debian package from a build tree:
#
#   ./scripts/make_server_deb.sh [BUILD_DIR]   (default build; writes BUILD_DIR/skyhop-server_<version>_<arch>.deb)
#
# The program in /usr/bin, its systemd unit (DynamicUser, its state folder /var/lib/skyhop-server
# holding the default SQLite database) and /etc/default/skyhop-server. The package needs none of
# the game's libraries. The unit is checked with systemd-analyze verify where that is installed.
set -eu
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

cmake --build "$build" -j "$JOBS" --target skyhop_server package_files
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
work="$build/deb-server"
dir="$work/root"
rm -rf "$work"
mkdir -p "$work/debian" "$dir"
DESTDIR="$dir" cmake --install "$build" --component server --prefix /usr --strip >/dev/null
strip --remove-section=.comment --remove-section=.note "$dir/usr/bin/skyhop-server"
install -D -m 644 packaging/server/skyhop-server.service "$dir/lib/systemd/system/skyhop-server.service"
install -D -m 644 packaging/server/skyhop-server.default "$dir/etc/default/skyhop-server"
install -D -m 644 packaging/copyright "$dir/usr/share/doc/skyhop-server/copyright"
install -m 644 "$build/packaging/changelog.gz" "$dir/usr/share/doc/skyhop-server/changelog.gz"
mkdir -p "$dir/usr/share/man/man1"
gzip -9nc packaging/server/skyhop-server.1 >"$dir/usr/share/man/man1/skyhop-server.1.gz"
chmod -R u+rwX,go+rX,go-w "$dir"

# The unit as installed, its program named where it is staged (verify wants it to exist).
if command -v systemd-analyze >/dev/null 2>&1; then
  sed "s|^ExecStart=/usr/bin/skyhop-server|ExecStart=$dir/usr/bin/skyhop-server|" \
    packaging/server/skyhop-server.service >"$work/skyhop-server.service"
  systemd-analyze verify --man=no "$work/skyhop-server.service"
fi

printf 'Source: skyhop\n\nPackage: skyhop-server\nArchitecture: any\n' >"$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O "$dir/usr/bin/skyhop-server" 2>"$work/shlibdeps.log" | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { cat "$work/shlibdeps.log"; echo "dpkg-shlibdeps found no libraries" >&2; exit 1; }
mkdir -p "$dir/DEBIAN"
size=$(du -sk --exclude=DEBIAN "$dir" | cut -f1)
{
  printf 'Package: skyhop-server\nVersion: %s\nArchitecture: %s\n' "$version" "$arch"
  printf 'Maintainer: Skyhop developers <skyhop@example.org>\nInstalled-Size: %s\nDepends: %s\n' "$size" "$depends"
  printf 'Section: net\nPriority: optional\nHomepage: https://skyhop.example.org\n'
  printf 'Description: score server for Skyhop that ranks only the runs it re-simulated\n'
  printf ' skyhop-server takes uploaded Skyhop replays over HTTP, plays each one again\n'
  printf ' with the game'"'"'s own rules, and stores and ranks only the results it\n'
  printf ' computed itself. SQLite by default, PostgreSQL for many server processes.\n'
} >"$dir/DEBIAN/control"
printf '/etc/default/skyhop-server\n' >"$dir/DEBIAN/conffiles"
(cd "$dir" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0 md5sum) >"$dir/DEBIAN/md5sums"
chmod 644 "$dir/DEBIAN/control" "$dir/DEBIAN/md5sums" "$dir/DEBIAN/conffiles"
deb="$build/skyhop-server_${version}_${arch}.deb"
dpkg-deb --root-owner-group --build "$dir" "$deb" >/dev/null
echo "$deb"
if command -v lintian >/dev/null 2>&1; then
  lintian --no-tag-display-limit "$deb" || true
fi
