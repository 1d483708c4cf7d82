#!/usr/bin/env bash
# Compiles every shader of the renderer as GLSL ES 3.00 with the reference compiler, so
# nothing outside OpenGL ES 3.0 creeps into the desktop renderer.
set -euo pipefail
dump="$1"
command -v glslangValidator >/dev/null || { echo "glslangValidator is missing (Debian package glslang-tools)" >&2; exit 1; }
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
"$dump" "$dir" >/dev/null
count=0
for f in "$dir"/*.vert "$dir"/*.frag; do
  glslangValidator "$f" >"$dir/out.txt" 2>&1 || { echo "$(basename "$f") is not valid GLSL ES 3.00:" >&2; cat "$dir/out.txt" >&2; exit 1; }
  count=$((count + 1))
done
[ "$count" -ge 2 ] || { echo "no shaders were written" >&2; exit 1; }
echo "$count shaders compile as GLSL ES 3.00"
