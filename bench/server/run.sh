#!/bin/sh
# The score server's figures (not a test): verified uploads per second with bot games of about
# 7,000 ticks, board reads per second with p50/p99 latency at 100,000 and 1,000,000 stored runs,
# and the server's resident size; on SQLite, and on a throwaway PostgreSQL 15 where installed.
# wrk runs on the same machine as the server.
#
#   bench/server/run.sh [BUILD_DIR] [sqlite|postgresql|both]     (default build, both)
#   GAMES=DIR bench/server/run.sh ...                          (games recorded before)
set -eu
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build}" && pwd)
which=${2:-both}
cmake --build "$build" -j2 --target skyhop_server server_bench_tool >/dev/null
tool=$build/bench/server/server-bench-tool
server=$build/server/skyhop-server
work=$(mktemp -d /tmp/skyhop-server-bench.XXXXXX)
pg_bin=/usr/lib/postgresql/15/bin
server_pid=""
pg_as=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [ -d "$work/pg/data" ] && $pg_as $pg_bin/pg_ctl -D "$work/pg/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

start_server() {  # DB
  port=$(free_port)
  "$server" --db "$1" --listen "127.0.0.1:$port" --rate 0 --threads 8 2>"$work/server.log" &
  server_pid=$!
  for _ in $(seq 1 100); do
    curl -sf "http://127.0.0.1:$port/healthz" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  cat "$work/server.log"
  exit 1
}
stop_server() {
  kill "$server_pid"
  wait "$server_pid" || true
  server_pid=""
}
rss() { echo "resident size: $(ps -o rss= -p "$server_pid") kB (peak $(grep VmHWM /proc/"$server_pid"/status | awk '{print $2}') kB)"; }

uploads() {  # LABEL
  echo "== verified uploads, $1 (load: $(uptime | sed 's/.*load average/load average/'))"
  LIST="$work/games/list.txt" THREADS=2 wrk -t2 -c16 -d4s -s bench/server/upload.lua "http://127.0.0.1:$port" |
    grep -E 'Requests/sec|Latency|status'
  rss
}
boards() {  # LABEL
  echo "== board reads, $1 (load: $(uptime | sed 's/.*load average/load average/'))"
  wrk -t2 -c32 -d8s --latency "http://127.0.0.1:$port/api/boards/score?offset=0&limit=50" |
    grep -E 'Requests/sec|50%|99%|Non-2xx'
  rss
}

# GAMES=DIR reuses the games of an earlier `server-bench-tool record DIR N`.
if [ -n "${GAMES:-}" ]; then
  mkdir -p "$work/games"
  ls "$GAMES"/game-*.skr >"$work/games/list.txt"
else
  mkdir -p "$work/games"
  echo "== recording 2,000 bot games"
  "$tool" record "$work/games" 2000
fi

if [ "$which" != postgresql ]; then
  db="sqlite:$work/runs.db"
  start_server "$db"
  uploads "SQLite, empty database"
  stop_server
  "$tool" fill "$db" 100000 25000
  start_server "$db"
  boards "SQLite, 100,000 runs of 25,000 players"
  stop_server
  "$tool" fill "$db" 900000 250000
  start_server "$db"
  boards "SQLite, 1,000,000 runs of 250,000 players"
  stop_server
fi

if [ "$which" != sqlite ] && [ -x "$pg_bin/initdb" ]; then
  mkdir -p "$work/pg"
  if [ "$(id -u)" = 0 ]; then
    chown postgres "$work/pg"
    chmod 755 "$work"
    pg_as="runuser -u postgres --"
  fi
  pg_port=$(free_port)
  $pg_as $pg_bin/initdb -D "$work/pg/data" -U skyhop --auth=trust -E UTF8 --no-sync >/dev/null
  # Durable commits as in production (fsync on), more connections than the default for wrk.
  $pg_as $pg_bin/pg_ctl -D "$work/pg/data" -o "-k $work/pg -p $pg_port -c listen_addresses=127.0.0.1" \
    -l "$work/pg/log" -w start >/dev/null
  db="postgresql://skyhop@127.0.0.1:$pg_port/postgres"
  start_server "$db"
  uploads "PostgreSQL, empty database"
  stop_server
  "$tool" fill "$db" 100000 25000
  start_server "$db"
  boards "PostgreSQL, 100,000 runs of 25,000 players"
  stop_server
fi
