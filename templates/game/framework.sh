# Sourced by ./run and ./test: sets FRAMEWORK_PREFIX to an installed studio framework.
# GAMEFRAMEWORK_PREFIX names one (a `cmake --install` prefix of the framework); otherwise the
# framework checkout this game was made from (.framework-source, written by tools/new-game) is
# built there with its play preset and installed under .framework/ here, again whenever the
# checkout has changed.
if [ -n "${GAMEFRAMEWORK_PREFIX:-}" ]; then
  FRAMEWORK_PREFIX=$GAMEFRAMEWORK_PREFIX
else
  source_dir=$(cat .framework-source 2>/dev/null || true)
  if [ -z "$source_dir" ] || [ ! -f "$source_dir/cmake/Modules.cmake" ]; then
    echo "No framework: set GAMEFRAMEWORK_PREFIX to an installed one, or put the path of a" \
      "framework checkout in .framework-source" >&2
    exit 1
  fi
  FRAMEWORK_PREFIX=$PWD/.framework
  "$source_dir/tools/deps.sh" play
  echo "== the framework from $source_dir"
  (cd "$source_dir" && cmake --preset play >/dev/null &&
    cmake --build --preset play -j "$(nproc)" \
      --target framework_cross_promotion framework_notifications engine_desktop)
  cmake --install "$source_dir/build/play" --component Development --prefix "$FRAMEWORK_PREFIX" >/dev/null
fi
