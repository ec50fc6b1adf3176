#!/bin/sh
# A score server's SQLite database with RUNS synthetic runs of PLAYERS players, for measuring the
# pages and the API with wrk. The schema is the server's own (it creates the file); the rows are
# made by SQL inside SQLite, so a million load in about a minute: made-up results on the score,
# floor and combo boards, 64 placeholder bytes where a replay would be, one run every 2 s.
#   bench/server/fill_sqlite.sh SKYHOP_SERVER DB_FILE [RUNS] [PLAYERS]
set -eu
server=$1 db=$2 runs=${3:-1000000} players=${4:-20000}
rm -f "$db" "$db-wal" "$db-shm"
# Creates the schema, then stops at once (an unknown admin command still opens the store first).
"$server" --db "sqlite:$db" admin backup /dev/null/none >/dev/null 2>&1 || true
sqlite3 "$db" <<SQL
PRAGMA journal_mode=WAL;
PRAGMA synchronous=OFF;
BEGIN;
CREATE TEMP TABLE made AS
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $runs)
  SELECT i, 'gracz' || (abs(random()) % $players) AS player, 1 + abs(random()) % 3000 AS floor,
         abs(random()) % 5000 AS extra, abs(random()) % 400 AS combo, 1765000000000 + i * 2000 AS at FROM n;
INSERT INTO runs(id, sha256, name_key, name, comment, bytes, received_ms, hidden, seed, settings, results)
  SELECT i, printf('%064x', i), player, player, '', randomblob(64), at, 0, abs(random()) % 32768, '0,1,5,1,1,1',
         (floor * 10 + extra) || ',' || floor || ',' || combo || ',0,0,0,0,0,0,0,0,0,0,0,0' FROM made;
INSERT INTO players(name_key, name, token_hash) SELECT DISTINCT player, player, 'synthetic' FROM made;
INSERT INTO run_boards(run, board, name_key, value, received_ms)
  SELECT i, 'score', player, floor * 10 + extra, at FROM made
  UNION ALL SELECT i, 'floor', player, floor, at FROM made
  UNION ALL SELECT i, 'combo', player, combo, at FROM made WHERE combo > 0;
INSERT INTO best(board, name_key, value, received_ms, run)
  SELECT board, name_key, value, received_ms, run FROM (
    SELECT *, row_number() OVER (PARTITION BY board, name_key ORDER BY value DESC, received_ms, run) AS k
    FROM run_boards) WHERE k = 1;
INSERT INTO board_counts(board, players) SELECT board, COUNT(*) FROM best GROUP BY board;
COMMIT;
SQL
echo "$(sqlite3 "$db" 'SELECT COUNT(*) FROM runs') runs, $(sqlite3 "$db" 'SELECT players FROM board_counts WHERE board = "score"') players on the score board in $db"
