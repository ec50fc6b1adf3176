#!/bin/sh
# The Debian package as a player gets it, on this machine (as root, Debian 12):
#
#   tests/package/deb_test.sh [BUILD_DIR]
#
# makes the package with scripts/make_deb.sh, fails on any lintian error, checks its layout and
# its desktop entry, metadata and manual page with their validators, installs it with apt, starts
# the installed game as an unprivileged user (one made for this run, with a fresh home, so that
# what other tests run as nobody at the same time is never taken for its work) in a window under a
# private Xvfb through to the main menu and out, checks that the game wrote only below that
# user's home and changed nothing of the package, runs the installed replay check as that user,
# removes the package and checks that the user's files stay. Xvfb takes the first free display
# from SKYHOP_TEST_DISPLAY_FROM (default 90).
set -eu
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build}" && pwd)
root=$(pwd)
fail() { echo "FAILED: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "installing a package needs root"
if dpkg-query -W -f='${Status}' skyhop 2>/dev/null | grep -q "install ok installed"; then
  fail "a skyhop package is installed already; this test installs and removes its own"
fi

echo "-- making the package"
./scripts/make_deb.sh "$build" >"$build/deb-make.log" 2>&1 || { cat "$build/deb-make.log"; fail "make_deb.sh"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/skyhop_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb"
echo "   $(basename "$deb"): $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Depends | sed 's/^/   Depends: /'

echo "-- lintian"
check_deb="$build/skyhop-check_${version}_$(dpkg --print-architecture).deb"
[ -f "$check_deb" ] || fail "no $check_deb"
echo "   $(basename "$check_deb"): $(stat -c %s "$check_deb") bytes"
# Info and pedantic tags too: every tag is mended or overridden with its reason
# (packaging/*.lintian-overrides), so any that shows is new.
lintian -I --pedantic "$deb" "$check_deb" >"$build/deb-lintian.log" 2>&1 || true
cat "$build/deb-lintian.log"
if grep -q '^[EWIP]: ' "$build/deb-lintian.log"; then fail "lintian reports tags"; fi

echo "-- layout and validators"
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/games/skyhop ./usr/share/games/skyhop/data/data.dat ./usr/share/games/skyhop/data/loading.dat \
  ./usr/share/games/skyhop/data/sfx13.dat ./usr/share/games/skyhop/characters/hopster_the_hopper/hopster_the_hopper.txt \
  ./usr/share/applications/skyhop.desktop ./usr/share/icons/hicolor/256x256/apps/skyhop.png \
  ./usr/share/icons/hicolor/48x48/apps/skyhop.png ./usr/share/man/man6/skyhop.6.gz \
  ./usr/share/metainfo/org.example.skyhop.metainfo.xml ./usr/share/doc/skyhop/copyright \
  ./usr/share/doc/skyhop/changelog.gz; do
  echo "$contents" | grep -qx "$f" || fail "the package lacks $f"
done
# Nothing a player writes, and nothing outside the package's own places.
if echo "$contents" | grep -E 'log\.txt|skyhop\.cfg|/profiles|screenshots|\.stamp' ; then fail "player files in the package"; fi
extracted="$build/deb/extracted"
rm -rf "$extracted"
dpkg-deb -x "$deb" "$extracted"
desktop-file-validate "$extracted/usr/share/applications/skyhop.desktop" || fail "desktop-file-validate"
grep -qx 'StartupWMClass=skyhop' "$extracted/usr/share/applications/skyhop.desktop" || fail "no StartupWMClass"
appstreamcli validate --no-net "$extracted/usr/share/metainfo/org.example.skyhop.metainfo.xml" || fail "appstreamcli validate"
man -l "$extracted/usr/share/man/man6/skyhop.6.gz" 2>&1 >/dev/null | grep . && fail "man reports problems"

echo "-- installing"
apt-get install -y -qq "$deb" >"$build/deb-install.log" 2>&1 || { cat "$build/deb-install.log"; fail "apt-get install"; }
cleanup_package() { apt-get remove -y -qq skyhop >/dev/null 2>&1 || true; }

tmp=$(mktemp -d /tmp/skyhop-deb-XXXXXX)
chmod 755 "$tmp"
home="$tmp/home"
mkdir "$home"
player="skyhop-deb-$$"
useradd --system --user-group --no-create-home --home-dir "$home" --shell /usr/sbin/nologin "$player" ||
  fail "useradd $player"
chown "$player:$player" "$home"
display=${SKYHOP_TEST_DISPLAY_FROM:-90}
while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
game=""
cleanup() {
  [ -n "$game" ] && kill "$game" 2>/dev/null
  kill "$xvfb" 2>/dev/null || true
  cleanup_package
  rm -rf "$tmp"
  userdel "$player" 2>/dev/null || true
}
trap cleanup EXIT INT TERM
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"

as_player() {  # the installed game's environment: an unprivileged user with only a home
  setpriv --reuid="$player" --regid="$player" --clear-groups \
    env -i HOME="$home" USER="$player" PATH=/usr/games:/usr/bin:/bin DISPLAY="$DISPLAY" SKYHOP_HEADLESS=1 "$@"
}

echo "-- the installed game as an unprivileged user"
stamp="$tmp/stamp"
touch "$stamp"
sleep 1
as_player skyhop >"$tmp/game.out" 2>"$tmp/game.err" &
game=$!
window=""
for _ in $(seq 1 200); do
  window=$(xdotool search --name '^Skyhop v1.4$' 2>/dev/null | head -1) && [ -n "$window" ] && break
  kill -0 "$game" 2>/dev/null || break
  sleep 0.1
done
[ -n "$window" ] || { cat "$tmp/game.err"; fail "the installed game opened no window"; }
xdotool windowfocus --sync "$window" 2>/dev/null || true
status=""
for _ in $(seq 1 60); do
  xdotool keydown Escape 2>/dev/null; sleep 0.15; xdotool keyup Escape 2>/dev/null
  if ! kill -0 "$game" 2>/dev/null; then
    wait "$game" && status=0 || status=$?
    break
  fi
  sleep 0.35
done
game=""
[ "$status" = 0 ] || { cat "$tmp/game.err"; fail "the game did not quit with 0 (status ${status:-still running})"; }
files="$home/.local/share/skyhop"
[ -f "$files/log.txt" ] || fail "no log.txt in $files"
grep -q 'MOJE MENU LOOP' "$files/log.txt" || fail "the game never reached the main menu"
[ -f "$files/skyhop.cfg" ] || fail "no skyhop.cfg in $files"
[ -d "$files/profiles/guest" ] || fail "no guest profile in $files"
# Every file the player's process made or changed, outside the home: none.
outside=$(find / /tmp /dev/shm -xdev \( -path /proc -o -path /sys -o -path /dev -o -path "$home" \) -prune -o \
  -user "$player" -newer "$stamp" -print 2>/dev/null | grep -v "^/tmp/\.X" || true)
[ -z "$outside" ] || fail "the game wrote outside the player's home: $outside"
dpkg --verify skyhop || fail "the game changed files of its package"

echo "-- the installed check, as the same user"
cp "$root/docs/replay_frames/states.skr" "$tmp/states.skr"
chmod 644 "$tmp/states.skr"
report=$(as_player /usr/games/skyhop -check -tiny "$tmp/states.skr") || fail "the check failed: $report"
echo "$report" | grep -q '<result>match</result>' || fail "the check did not match: $report"

echo "-- removing the package"
apt-get remove -y -qq skyhop >/dev/null 2>&1 || fail "apt-get remove"
[ ! -e /usr/games/skyhop ] || fail "/usr/games/skyhop is still there"
[ ! -e /usr/share/games/skyhop ] || fail "/usr/share/games/skyhop is still there"
[ -f "$files/skyhop.cfg" ] && [ -d "$files/profiles/guest" ] || fail "the removal took the player's files"
echo "-- the package installs, plays for an unprivileged user and goes again"
