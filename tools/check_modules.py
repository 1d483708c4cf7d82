#!/usr/bin/env python3
"""Checks the layers: every include of engine/, framework/ and game/ against the module graph
(docs/architecture.md), and counts this game's names in engine/ and framework/ outside
comments. Prints each offending file, line and include or name; exits 1 when there is one.

    tools/check_modules.py [--root DIR]
"""
import argparse
import os
import re
import sys

FRAMEWORK_DEPS = {
    "core": [],
    "ads": ["core"],
    "progression": ["ads"],
    "hud": ["progression"],
    "common_ui": ["progression"],
    "cross_promotion": ["hud", "common_ui"],
    "notifications": ["core"],
}
# Backend folders of the engine, by platform; platform/<p>/ bootstraps the ones of its platform.
BACKENDS = {"desktop": ["desktop", "sdl", "gl"], "web": ["web", "gl"]}
BACKEND_FOLDERS = {folder for folders in BACKENDS.values() for folder in folders}
# Only backend folders include the headers of these libraries.
BACKEND_LIBRARY = re.compile(
    r"^(SDL2?/|SDL[_.]|GL/|GLES\d?/|EGL/|curl/|libav|libsw|imgui|backends/imgui|libnotify/|emscripten)")
# This game's names: none belongs in the engine or the framework.
GAME_NAMES = re.compile(
    r"\b(villains?|police(men|man)?|hostages?|getaway|quorvel|gem-pickup|gunshot|door-slam|"
    r"car-engine|danger-warning|close-call|confetti(-burst)?|money|muzzle)\b", re.IGNORECASE)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")


def module_of(rel):
    """The module a checkout path belongs to, or None outside engine/, framework/, game/."""
    parts = rel.split("/")
    if parts[0] == "engine" and len(parts) > 1:
        if len(parts) > 3 and parts[2] in BACKEND_FOLDERS:
            return "engine_platform_" + parts[2] if parts[1] == "platform" else \
                "engine_%s_%s" % (parts[1], parts[2])
        return "engine"
    if parts[0] == "framework" and len(parts) > 2 and parts[1] in FRAMEWORK_DEPS:
        return "framework_" + parts[1]
    if parts[0] == "game":
        return "game_autoplay" if len(parts) > 2 and parts[1] == "autoplay" else "game"
    return None


def may_use(module):
    """The modules a module may include from, itself among them (platform bootstraps aside)."""
    if module.startswith("engine"):
        return {"engine", module}
    if module.startswith("framework_"):
        uses, todo = {"engine"}, [module[len("framework_"):]]
        while todo:
            name = todo.pop()
            if "framework_" + name not in uses:
                uses.add("framework_" + name)
                todo.extend(FRAMEWORK_DEPS[name])
        return uses
    framework = {"engine"} | {"framework_" + m for m in FRAMEWORK_DEPS}
    return framework | ({"game"} if module == "game" else {"game", "game_autoplay"})


def allowed(module, target):
    if module.startswith("engine_platform_"):
        # A platform's bootstrap puts together every backend folder of its platform.
        platform = module[len("engine_platform_"):]
        if target.startswith("engine_") and target.rsplit("_", 1)[1] in BACKENDS.get(platform, []):
            return True
    return target in may_use(module)


def strip_comments(text):
    """The text with comments blanked (line breaks kept), string and character literals kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == "/" and text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif c == "/" and text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i)
            delim = text[i + 2:open_paren]
            end = text.find(")" + delim + '"', open_paren)
            end = n if end < 0 else end + len(delim) + 2
            out.append(text[i:end])
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def sources(root, top):
    for folder, dirs, files in os.walk(os.path.join(root, top)):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def resolve(root, rel, include):
    """The checkout path a quoted include names: beside the including file first, then from
    the top of the checkout; None for a header from elsewhere (generated, a library)."""
    for base in (os.path.dirname(rel), ""):
        path = os.path.normpath(os.path.join(base, include)).replace(os.sep, "/")
        if not path.startswith("../") and os.path.isfile(os.path.join(root, path)):
            return path
    return None


def check(root):
    problems, names = [], 0
    for top in ("engine", "framework", "game"):
        for rel in sources(root, top):
            module = module_of(rel)
            if module is None:
                continue
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                text = strip_comments(f.read())
            for number, line in enumerate(text.split("\n"), 1):
                m = INCLUDE.match(line)
                if m and m.group(1) == '"':
                    target_path = resolve(root, rel, m.group(2))
                    target = module_of(target_path) if target_path else None
                    if target_path is None and module != "game":
                        problems.append('%s:%d: includes "%s", which is not a header of the engine '
                                        "or the framework" % (rel, number, m.group(2)))
                    elif target and not allowed(module, target):
                        problems.append('%s:%d: includes "%s" (%s may not use %s)' %
                                        (rel, number, m.group(2), module, target))
                elif m and BACKEND_LIBRARY.match(m.group(2)) and not module.startswith("engine_"):
                    problems.append("%s:%d: includes <%s>, a platform library only backend "
                                    "folders use" % (rel, number, m.group(2)))
                if top != "game" and not m:
                    for word in GAME_NAMES.finditer(line):
                        names += 1
                        problems.append('%s:%d: names this game: "%s"' % (rel, number, word.group(0)))
    return problems, names


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--names-allowed", type=int, default=0,
                        help="names of this game still tolerated while they move out")
    args = parser.parse_args()
    problems, names = check(args.root)
    for problem in problems:
        print(problem)
    print("%d include(s) against the module graph, %d name(s) of this game in engine/ and "
          "framework/" % (len(problems) - names, names))
    return 1 if len(problems) - names or names > args.names_allowed else 0


if __name__ == "__main__":
    sys.exit(main())
