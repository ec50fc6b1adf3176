#!/bin/sh
# Set-up, build, then every test: the unit tests (no display server), the same tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer, and the window tests under a private Xvfb.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh tests
JOBS=$(nproc 2>/dev/null || echo 2)

echo "== include graph of src/ (no upward include, no cycle)"
python3 tools/include_graph.py

echo "== unit tests"
(cd build && env -u DISPLAY ctest -L unit -j "$JOBS" --output-on-failure)

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSKYHOP_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$JOBS"
(cd build-asan && env -u DISPLAY ASAN_OPTIONS=detect_leaks=1 ctest -L unit -j "$JOBS" --output-on-failure)

echo "== fuzzing the replay loader and check (short run of each entry)"
cmake -S fuzz -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j "$JOBS"
for target in replay_fuzz replay_fuzz_signed; do
  mkdir -p "build-fuzz/corpus-$target"
  build-fuzz/$target -max_total_time=10 -timeout=60 -max_len=102400 "build-fuzz/corpus-$target" fuzz/seeds \
    2>"build-fuzz/last-run-$target.txt" || { tail -50 "build-fuzz/last-run-$target.txt"; exit 1; }
done

echo "== replays recorded here checked by skyhop-check, also built for aarch64 and s390x and run under qemu-user"
./scripts/cross_check.sh build

echo "== window tests under Xvfb"
display_number=77
while [ -e "/tmp/.X${display_number}-lock" ]; do display_number=$((display_number + 1)); done
# -noreset: a game started just as the previous test window closed must not meet a resetting server.
Xvfb ":$display_number" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT INT TERM
for _ in $(seq 1 50); do
  [ -e "/tmp/.X11-unix/X$display_number" ] && break
  sleep 0.1
done
(cd build && DISPLAY=":$display_number" SKYHOP_HEADLESS=1 ctest -L window --output-on-failure)

echo "== the Debian package: made, validated, installed, played by an unprivileged user, removed"
./tests/package/deb_test.sh build

echo "== all tests passed"
