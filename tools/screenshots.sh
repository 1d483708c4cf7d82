#!/usr/bin/env bash
# Pictures made with the real game: the README's level in play (docs/images/level.png, drawn
# in a window under Xvfb with Mesa's software renderer) and the share sheet's image
# (content/StreamingAssets/Icon.jpg, cut from a headless capture of a level start).
#
#   tools/screenshots.sh [BUILD_DIR [NAME...]]   (default build/release; build it first)
#   With names, only those gallery pictures are made again (e.g. ad-rewarded-earned).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
only=("${@:2}")
game="$build/getaway"
icon_tool="$build/share_icon"
for f in "$game" "$icon_tool"; do
    [ -x "$f" ] || { echo "screenshots: $f is missing; build first (cmake --preset release && cmake --build --preset release)" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "screenshots: xvfb-run is missing (Debian package xvfb)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir -p "$root/docs/images"
if [ ${#only[@]} -eq 0 ]; then
    # The built-in player starts the level and steers; the capture comes mid-walk.
    printf '8.5 screenshot\n8.7 quit\n' > "$work/play.txt"
    LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1200x24" \
        "$game" --virtual-time --data-dir "$work/play" --script "$work/play.txt" --autoplay --seed 7 >/dev/null
    cp "$work/play/Screenshots/Screenshot-1.png" "$root/docs/images/level.png"
    echo "wrote docs/images/level.png"
fi

# The gallery: one picture of each screen, each reached the way a player would reach it.
shot() {  # name, script, extra options...
    local name="$1" script="$2"
    shift 2
    if [ ${#only[@]} -gt 0 ] && [[ ! " ${only[*]} " == *" $name "* ]]; then return 0; fi
    mkdir -p "$work/$name"
    printf '%b' "$script" > "$work/$name.txt"
    LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1200x24" \
        "$game" --virtual-time --data-dir "$work/$name" --script "$work/$name.txt" --seed 7 "$@" >/dev/null
    cp "$work/$name/Screenshots/Screenshot-1.png" "$root/docs/images/screen-$name.png"
    echo "wrote docs/images/screen-$name.png"
}
shot start '2.5 screenshot\n2.6 quit\n'
shot settings '2 click StartMenu/SettingsButton\n3 screenshot\n3.1 quit\n'
shot ingame '2 tap 270 420\n3 screenshot\n3.1 quit\n'
shot fail '2 tap 270 420\n2.5 console fail\n4 screenshot\n4.1 quit\n'
shot win '16 screenshot\n16.1 quit\n' --autoplay
# The getaway: the confetti burst in the moment of the win, and the car driving off with the
# camera riding along (the built-in player waits on the win menu meanwhile).
shot win-confetti '14.3 screenshot\n14.4 quit\n' --autoplay --config AutoPlayer.nextLevelDelay=10
shot win-getaway '20 screenshot\n20.1 quit\n' --autoplay --config AutoPlayer.nextLevelDelay=10
shot rate '1.7 console level 4\n4 screenshot\n4.1 quit\n' --config AppConfig.ads=false
shot message '1.7 console level 3\n3.3 click StartMenu/ButtonsBar/RateButton\n4 screenshot\n4.1 quit\n' \
    --config AppConfig.targetStore=MYKET
# The heads-up display while the built-in player walks the first level; gems flying into
# the counter after a console reward; a bonus level's banner; the bonus win menu.
shot hud '9 screenshot\n9.1 quit\n' --autoplay
shot gems '2 tap 270 420\n3 console addgems 50\n3.3 screenshot\n3.4 quit\n'
# Game feel in the first level, unsteered: the steering lesson as the first officer takes aim
# (slowed, the hand dragging toward him), his shot (flash, tracer, shake); turned toward him
# late: the close-call praise with its sparkles; the notice after sharing from the start menu.
shot lesson '2 tap 270 420\n8.3 screenshot\n8.4 quit\n'
shot shot '2 tap 270 420\n11.5 screenshot\n11.6 quit\n'
shot closecall '2 tap 270 420\n10.6 touch down 540 900\n10.65 touch move 870 1400\n11.1 screenshot\n11.2 quit\n'
shot share '2.5 click StartMenu/ShareButton\n3.2 screenshot\n3.3 quit\n'
shot bonus '1.7 console bonus 1\n2.9 screenshot\n3 quit\n'
shot bonuswin '1.7 console bonus 1\n17 screenshot\n17.1 quit\n' --autoplay
# The demo ad provider's house ads: the banner strip, an interstitial after a played level
# (paced as after every level, so that the first one comes), the rewarded countdown behind
# the skip-level button, and a rewarded flow: the second chance's ad at the end of its
# countdown, then the level going on once the player has closed it.
shot ad-banner '2.5 screenshot\n2.6 quit\n' --config AdConfig.provider=demo
shot ad-interstitial '2 tap 270 420\n2.5 console win\n5.6 screenshot\n5.7 quit\n' \
    --config AdConfig.provider=demo --config AdConfig.interstitialFirstLevels=0 \
    --config AdConfig.interstitialFirstMinutes=0 --config AdConfig.interstitialInterval=0
shot ad-rewarded '2 tap 270 420\n3 click InGameMenu/SkipButton\n4.6 screenshot\n4.7 quit\n' \
    --config AdConfig.provider=demo
second_chance='2 tap 270 420\n2.5 console fail\n4 click FailMenu/SecondChance\n'
shot ad-rewarded-earned "${second_chance}12 screenshot\n12.1 quit\n" --config AdConfig.provider=demo
shot ad-rewarded-paid "${second_chance}12 click DemoAd/Rewarded/CloseButton\n13.5 screenshot\n13.6 quit\n" \
    --config AdConfig.provider=demo

# The challenges: a save on level 3 with the first N challenges finished (every third of them
# unlocked by its video), the menu opened from the start menu's bottom bar.
seed() {  # name, finished
    local saves="$work/$1/Saves" k
    mkdir -p "$saves"
    printf '\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00' > "$saves/progress.bin"
    {
        printf '\x01\x00\x00\x00\x0f\x00\x00\x00'
        for k in $(seq 0 14); do
            if [ "$k" -lt "$2" ]; then printf '\x01'; else printf '\x00'; fi
            if [ "$k" -lt "$2" ] && [ $(((k + 1) % 3)) -eq 0 ]; then printf '\x01'; else printf '\x00'; fi
        done
        printf '\x01'
    } > "$saves/challenges.bin"
}
menu='2.6 click StartMenu/ButtonsBar/ChallengesButton\n'
list='ChallengesMenu/ScrollRect/ListParent/Challenges'
seed challenges 4
shot challenges "${menu}4.4 screenshot\n4.5 quit\n"
seed challenge-box 4
shot challenge-box "${menu}4.2 click $list/Challenge5\n5 screenshot\n5.1 quit\n"
seed video-lock 5
shot video-lock "${menu}4.2 click $list/Challenge6\n5 screenshot\n5.1 quit\n"
shot challenge-start '1.7 console challenge 3\n3.4 screenshot\n3.5 quit\n'

# The street's settings, each with the built-in player walking its first level of that
# setting; late levels' overlapping range rings; the aim cone and outlines, and the same
# level without them (the template with its "Aim" node and outlines taken out).
looks='--autoplay'
shot setting-downtown '1.7 console level 1\n8.5 screenshot\n8.6 quit\n' $looks
shot setting-suburb '1.7 console level 4\n8.5 screenshot\n8.6 quit\n' $looks
shot setting-harbour '1.7 console level 7\n8.5 screenshot\n8.6 quit\n' $looks
shot setting-rain '1.7 console level 10\n8.5 screenshot\n8.6 quit\n' $looks
shot rings '1.7 console level 24\n9 screenshot\n9.1 quit\n' $looks
shot aim-after '1.7 console level 2\n7.5 screenshot\n7.6 quit\n' $looks
plain="$work/plain-content"
cp -r "$root/content" "$plain"
python3 - "$plain/Resources/Levels/Level2.json" <<'PY'
import json, sys
path = sys.argv[1]
level = json.load(open(path))
def strip(node):
    node["children"] = [strip(c) for c in node.get("children", []) if c.get("name") != "Aim"]
    for c in node.get("components", []):
        c.pop("outline", None)
        c.pop("outlineWidth", None)
    return node
json.dump(strip(level), open(path, "w"))
PY
export GETAWAY_CONTENT_DIR="$plain"
shot aim-before '1.7 console level 2\n7.5 screenshot\n7.6 quit\n' $looks
unset GETAWAY_CONTENT_DIR

# Without the menus, so only the villain and his hostage are in the picture.
if [ ${#only[@]} -eq 0 ]; then
    printf '2.9 console toggleui\n3 screenshot\n3.1 quit\n' > "$work/icon.txt"
    "$game" --headless --data-dir "$work/icon" --script "$work/icon.txt" >/dev/null
    mkdir -p "$root/content/StreamingAssets"
    "$icon_tool" "$work/icon/Screenshots/Screenshot-1.png" "$root/content/StreamingAssets/Icon.jpg" 512
    echo "wrote content/StreamingAssets/Icon.jpg"
fi

# Readable threats and a fair camera, from the headless capture path (the game's clock and
# scripts as in the window): level 3's corner with the built-in player, both officers of
# level 11's crossfire aiming, and the countdown after a second chance (every rewarded ad paid).
headless_shot() {  # name, script, extra options...
    local name="$1" script="$2"
    shift 2
    if [ ${#only[@]} -gt 0 ] && [[ ! " ${only[*]} " == *" $name "* ]]; then return 0; fi
    mkdir -p "$work/$name"
    printf '%b' "$script" > "$work/$name.txt"
    "$game" --headless --data-dir "$work/$name" --script "$work/$name.txt" --seed 7 "$@" >/dev/null
    cp "$work/$name/Screenshots/Screenshot-1.png" "$root/docs/images/screen-$name.png"
    echo "wrote docs/images/screen-$name.png"
}
printf '\n' > "$work/ads-all.txt"
headless_shot corner '1.7 console level 3\n14.0 screenshot\n14.1 quit\n' --autoplay
headless_shot aiming '1.7 console level 11\n2.5 tap 540 900\n9.25 screenshot\n9.3 quit\n'
headless_shot revive '1.7 console level 4\n2.5 tap 540 900\n15.5 click FailMenu/SecondChance\n15.85 screenshot\n15.9 quit\n' \
    --config AdConfig.provider=scripted --config "AdConfig.script=$work/ads-all.txt"
