#!/usr/bin/env bash
# The layer check on a small tree: each kind of wrong include and each counted name is
# reported with its file and line, and what the graph allows is not.
set -euo pipefail
checker="$1"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
put() { mkdir -p "$(dirname "$root/$1")"; printf '%b' "$2" >"$root/$1"; }
for header in engine/core/Object.h engine/render/gl/GlApi.h engine/audio/sdl/Sdl.h \
              framework/core/App.h framework/ads/Ads.h framework/progression/Gems.h \
              framework/hud/Hud.h framework/common_ui/Menu.h game/Game.h game/autoplay/Player.h; do
  put "$header" '#pragma once\n'
done
# Allowed: down the graph, a platform bootstrap over its backends, the game over everything.
put framework/hud/Ok.cpp '#include "framework/progression/Gems.h"\n#include "framework/ads/Ads.h"\n#include "engine/core/Object.h"\n#include <vector>\n'
put framework/cross_promotion/Ok.cpp '#include "framework/hud/Hud.h"\n#include "framework/common_ui/Menu.h"\n'
put engine/platform/desktop/Boot.cpp '#include "engine/render/gl/GlApi.h"\n#include "engine/audio/sdl/Sdl.h"\n#include <SDL2/SDL.h>\n'
put game/autoplay/Player.cpp '#include "game/Game.h"\n#include "framework/hud/Hud.h"\n'
put engine/core/Words.cpp '// a getaway car, a villain: comments are not counted\n/* police\n   hostage */\nconst char* s = "http://x"; // money\nint policeman_count;\n'
# Wrong: up the graph, across it, engine to framework and game, core to a backend, a relative
# path, a platform library outside the backends, the game to its test tooling, names.
put framework/ads/Up.cpp '#include "framework/hud/Hud.h"\n'
put framework/hud/Across.h '#pragma once\n#include "framework/common_ui/Menu.h"\n'
put engine/core/Up.cpp '#include "framework/core/App.h"\n\n#include "game/Game.h"\n'
put engine/render/Backend.cpp '#include "engine/render/gl/GlApi.h"\n#include "gl/GlApi.h"\n'
put engine/render/gl/Other.cpp '#include "engine/audio/sdl/Sdl.h"\n'
put framework/core/Relative.cpp '#include "../ads/Ads.h"\n#include <curl/curl.h>\n'
put game/Game.cpp '#include "game/autoplay/Player.h"\n'
put framework/core/Names.cpp 'auto id = "com.quorvel.Getaway";\nauto s = "gem-pickup"; // money\n'
expected='engine/core/Up.cpp:1: includes "framework/core/App.h" (engine may not use framework_core)
engine/core/Up.cpp:3: includes "game/Game.h" (engine may not use game)
engine/render/Backend.cpp:1: includes "engine/render/gl/GlApi.h" (engine may not use engine_render_gl)
engine/render/Backend.cpp:2: includes "gl/GlApi.h" (engine may not use engine_render_gl)
engine/render/gl/Other.cpp:1: includes "engine/audio/sdl/Sdl.h" (engine_render_gl may not use engine_audio_sdl)
framework/ads/Up.cpp:1: includes "framework/hud/Hud.h" (framework_ads may not use framework_hud)
framework/core/Names.cpp:1: names this game: "quorvel"
framework/core/Names.cpp:1: names this game: "Getaway"
framework/core/Names.cpp:2: names this game: "gem-pickup"
framework/core/Relative.cpp:1: includes "../ads/Ads.h" (framework_core may not use framework_ads)
framework/core/Relative.cpp:2: includes <curl/curl.h>, a platform library only backend folders use
framework/hud/Across.h:2: includes "framework/common_ui/Menu.h" (framework_hud may not use framework_common_ui)
game/Game.cpp:1: includes "game/autoplay/Player.h" (game may not use game_autoplay)
10 include(s) against the module graph, 3 name(s) of this game in engine/ and framework/'
set +e
actual="$(python3 "$checker" --root "$root")"
rc=$?
set -e
[ $rc -eq 1 ] || { echo "the check exited with $rc on a tree with wrong includes"; exit 1; }
if [ "$actual" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
# Names alone, below the tolerated count, pass; any include against the graph never does.
rm -r "$root/engine/core/Up.cpp" "$root/engine/render" "$root/framework/ads/Up.cpp" \
      "$root/framework/hud/Across.h" "$root/framework/core/Relative.cpp" "$root/game/Game.cpp"
mkdir -p "$root/engine/render/gl" && : >"$root/engine/render/gl/GlApi.h"
python3 "$checker" --root "$root" --names-allowed 3 >/dev/null || { echo "3 names with 3 allowed failed"; exit 1; }
if python3 "$checker" --root "$root" --names-allowed 2 >/dev/null; then echo "3 names with 2 allowed passed"; exit 1; fi
echo "the layer check reports every wrong include and name"
