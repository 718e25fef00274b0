#!/usr/bin/env bash
# Sets up, builds and runs the game. Arguments go to the game (for example -headless).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" build
exec "$root/build/App/vorbund" "$@"
