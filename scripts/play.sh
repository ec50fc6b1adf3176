#!/bin/sh
# Set-up, build, then start the game from its assembled folder build/game/.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
exec ./build/game/skyhop "$@"
