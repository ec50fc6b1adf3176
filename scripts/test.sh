#!/bin/sh
# Set-up, build, then every test: the unit tests (no display server), the same tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer, both fuzz entries, the replays checked by
# aarch64 and s390x builds under qemu-user, the Debian package, and the window tests, each suite
# under one of two private Xvfb servers. After the build three lanes run side by side: the window
# tests, which mostly wait on the game and the display; the unit tests, then the sanitizer tree
# and the fuzz entries; and the score server's tests (on SQLite and a throwaway PostgreSQL), the
# cross-built verifiers, then the package, whose waits on qemu, apt and the package's own window
# the others fill. A table of how long each stage took, in wall
# and processor seconds, ends the output.
#
#   ./scripts/test.sh          everything (what CI runs)
#   ./scripts/test.sh unit     the daily tier: build and run the unit tests of build/ alone
#
# SKYHOP_TEST_DISPLAY=N starts the search for free display numbers at N (default 77).
set -eu
cd "$(dirname "$0")/.."
JOBS=$(nproc 2>/dev/null || echo 2)
# Unit-test suites start programs and wait for them: one process more than cores.
TEST_JOBS=$((JOBS + 1))
WINDOW_DISPLAYS=2

times=$(mktemp /tmp/skyhop-test-times.XXXXXX)
started_all=$(date +%s)
print_times() {
  echo "== stage times (wall and processor seconds; the stages of different lanes ran side by side)"
  awk -F'|' '{ printf "  %-10s %-52s %5d s %6d s cpu  %s\n", $1, $2, $3, $4, $5 }' "$times"
  echo "  $(printf '%-63s' 'whole command') $(printf '%5d' $(( $(date +%s) - started_all ))) s"
  rm -f "$times"
}

# stage LANE NAME COMMAND...: runs the command in a subshell (which stops at its first failing
# line), notes its wall time and the processor time of what it ran, and fails if it failed.
stage() {
  lane=$1
  name=$2
  shift 2
  t0=$(date +%s)
  cpu_file=$(mktemp /tmp/skyhop-test-cpu.XXXXXX)
  rc=0
  # `times` gives the processor time of the subshell's waited-for children: its second line.
  ("$@"; rc=$?; times >"$cpu_file"; exit $rc) &
  wait $! || rc=$?
  cpu=$(awk 'NR == 2 { t = 0; for (i = 1; i <= NF; i++) { split($i, p, "m"); t += p[1] * 60 + p[2] } printf "%d", t + 0.5 }' "$cpu_file")
  rm -f "$cpu_file"
  if [ "$rc" -eq 0 ]; then result=ok; else result="FAILED ($rc)"; fi
  echo "$lane|$name|$(( $(date +%s) - t0 ))|${cpu:-0}|$result" >>"$times"
  return "$rc"
}

unit_build() {
  cmake --build build -j "$JOBS" --target unit_tests
}
unit_run() {
  cd build && env -u DISPLAY ctest -L unit -j "$TEST_JOBS" --output-on-failure --no-tests=error
}

if [ "${1:-}" = unit ]; then
  trap print_times EXIT
  [ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  stage main "build the unit tests (build/)" unit_build
  stage main "unit tests" unit_run
  exit 0
fi

setup() {
  ./scripts/setup.sh tests
}
include_graph() {
  python3 tools/include_graph.py
}
# Only what the tests of the sanitizer tree run: the unit tests and the programs they start.
# Unoptimised, which the sanitizers' instrumentation compiles fastest; line tables are all a
# sanitizer's report needs to name the file and line.
asan_build() {
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSKYHOP_SANITIZE=ON \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 >/dev/null
  cmake --build build-asan -j "$JOBS" --target unit_tests
}
asan_run() {
  cd build-asan && env -u DISPLAY ASAN_OPTIONS=detect_leaks=1 ctest -L unit -j "$TEST_JOBS" --output-on-failure --no-tests=error
}
fuzz_build() {
  cmake -S fuzz -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build build-fuzz -j "$JOBS"
}
# Both entries at once, one processor each, for 10 seconds.
fuzz_run() {
  pids=""
  for target in replay_fuzz replay_fuzz_signed; do
    mkdir -p "build-fuzz/corpus-$target"
    build-fuzz/$target -max_total_time=10 -timeout=60 -max_len=102400 "build-fuzz/corpus-$target" fuzz/seeds \
      2>"build-fuzz/last-run-$target.txt" &
    pids="$pids $!"
  done
  failed=""
  set -- $pids
  for target in replay_fuzz replay_fuzz_signed; do
    wait "$1" || { tail -50 "build-fuzz/last-run-$target.txt"; failed=1; }
    shift
  done
  [ -z "$failed" ]
}
# The score server on SQLite and on a throwaway PostgreSQL cluster the tests start themselves.
server_tests() {
  cd build && ctest -L server --output-on-failure --no-tests=error
}
# The server's pages in a real headless Chromium: one browser, one server, SQLite.
browser_tests() {
  cd build && ctest -L browser --output-on-failure --no-tests=error
}
cross_check() {
  ./scripts/cross_check.sh build
}
deb_package() {
  ./tests/package/deb_test.sh build
}

# The window tests: WINDOW_DISPLAYS private Xvfb servers in SKYHOP_TEST_DISPLAYS; each test suite
# (one process) takes a free one of them for its whole run (tests/window/main.cpp), so two suites
# run at once, never two on one display.
xvfb_pids=""
stop_xvfb() {
  for pid in $xvfb_pids; do kill "$pid" 2>/dev/null || true; done
}
window_tests() {
  displays=""
  number=${SKYHOP_TEST_DISPLAY:-77}
  while [ "$(echo $displays | wc -w)" -lt "$WINDOW_DISPLAYS" ]; do
    if [ ! -e "/tmp/.X${number}-lock" ] && [ ! -e "/tmp/.X11-unix/X${number}" ]; then
      # -noreset: a game started just as the previous test window closed must not meet a resetting server.
      Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
      xvfb_pids="$xvfb_pids $!"
      displays="$displays $number"
    fi
    number=$((number + 1))
  done
  trap stop_xvfb EXIT
  pool=""
  for number in $displays; do
    for _ in $(seq 1 50); do
      [ -e "/tmp/.X11-unix/X$number" ] && break
      sleep 0.1
    done
    pool="$pool${pool:+ }:$number"
  done
  echo "== window tests on displays $pool"
  cd build && SKYHOP_HEADLESS=1 SKYHOP_TEST_DISPLAYS="$pool" ctest -L window -j "$WINDOW_DISPLAYS" \
    --output-on-failure --no-tests=error
}

trap print_times EXIT
echo "== set-up and build (build/)"
stage build "set-up and build (build/)" setup
echo "== include graph of src/ (no upward include, no cycle)"
stage build "include graph" include_graph

# Each lane is a process of its own: its first failing stage ends it, not the other lanes. The
# window and package lanes keep their output until they end, so that the lanes do not interleave.
window_log=build/window-tests.log
stage windows "window tests (Xvfb, ${WINDOW_DISPLAYS} displays)" window_tests >"$window_log" 2>&1 &
window_pid=$!
echo "== window tests started beside the other lanes (output follows when they end)"

cross_and_package() {
  echo "== the score server (SQLite and a throwaway PostgreSQL)"
  stage cross "score server tests" server_tests
  echo "== the score server's pages in a headless Chromium"
  stage cross "server pages in a browser" browser_tests
  echo "== replays recorded here checked by skyhop-check, also built for aarch64 and s390x and run under qemu-user"
  stage cross "aarch64 and s390x corpus under qemu (with builds)" cross_check
  echo "== the Debian package: made, validated, installed, played by an unprivileged user, removed"
  stage cross "Debian package" deb_package
}
cross_log=build/cross-and-package.log
cross_and_package >"$cross_log" 2>&1 &
cross_pid=$!
echo "== cross-built verifiers and the package started beside (output follows when they end)"

checks() {
  echo "== unit tests"
  stage unit "unit tests" unit_run
  echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  stage unit "build-asan (unit tests and what they run)" asan_build
  stage unit "unit tests under ASan+UBSan" asan_run
  echo "== fuzzing the replay loader and check (short run of each entry)"
  stage unit "build-fuzz" fuzz_build
  stage unit "fuzz entries, 10 s each" fuzz_run
}
rc=0
checks &
wait $! || rc=$?
cross_rc=0
wait "$cross_pid" || cross_rc=$?
cat "$cross_log"
window_rc=0
wait "$window_pid" || window_rc=$?
cat "$window_log"
if [ "$rc" -ne 0 ] || [ "$cross_rc" -ne 0 ] || [ "$window_rc" -ne 0 ]; then
  echo "== FAILED"
  exit 1
fi
echo "== all tests passed"
