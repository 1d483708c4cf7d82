#!/usr/bin/env bash
# Plays the short headless demonstration: the built-in player plays a minute of the game in
# a temporary data folder (the player's own save stays as it is), and one summary line says
# what happened. Usage: tools/demo.sh GETAWAY_BINARY [MORE OPTIONS]
set -euo pipefail
bin=$1
shift
data=$(mktemp -d "${TMPDIR:-/tmp}/getaway-demo.XXXXXX")
trap 'rm -rf "$data"' EXIT
echo "No display found: the built-in player plays a short headless session."
"$bin" --headless --autoplay --run-for 60 --data-dir "$data" --summary "$@"
