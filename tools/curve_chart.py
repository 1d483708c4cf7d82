#!/usr/bin/env python3
"""Draws the difficulty curve from the level checker's figures.

    getaway --check-levels --curve-data curve.json
    python3 tools/curve_chart.py curve.json docs/images/curve.png   # or .svg

Attempts per level (1 / win rate over the seeds) of each player model, the levels marked hard
or relief, and the curve's goals: the ramp's bands for the typical player and the first-time
player's limits on the first levels.
"""

import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

COLOURS = {"typical": "#2f6fd0", "first-time": "#e0821e"}
# A level nobody won is drawn above the chart's top, at this height.
NO_WIN = 6.4


def main(argv):
    if len(argv) != 3:
        print("usage: curve_chart.py FIGURES.json OUT.png|OUT.svg", file=sys.stderr)
        return 2
    try:
        with open(argv[1]) as f:
            data = json.load(f)
        models = data["models"]
        goals = data["goals"]
    except (OSError, ValueError, KeyError) as e:
        print("curve_chart: cannot read %s: %s" % (argv[1], e), file=sys.stderr)
        return 1
    # Text stays text in an SVG, so the chart's words can be searched and read back.
    plt.rcParams["svg.fonttype"] = "none"
    fig, ax = plt.subplots(figsize=(12, 5.5), dpi=100)
    levels = [lv["template"] for lv in models[0]["levels"]] if models else []
    for lv in models[0]["levels"] if models else []:
        if lv["curve"] == "hard":
            ax.axvspan(lv["template"] - 0.5, lv["template"] + 0.5, color="#f4c7c3", zorder=0)
        elif lv["curve"] == "relief":
            ax.axvspan(lv["template"] - 0.5, lv["template"] + 0.5, color="#d7f0d2", zorder=0)
    for band in goals["bands"]:
        ax.hlines([band["low"], band["high"]], band["first"] - 0.5, band["last"] + 0.5,
                  colors="#2f6fd0", linestyles="dotted", linewidth=1)
    ax.axhline(goals["max"], color="#b03030", linestyle="--", linewidth=1)
    ax.text(levels[-1] + 0.6 if levels else 1, goals["max"], "most allowed", va="center",
            fontsize=8, color="#b03030")
    ax.hlines(goals["firstTimeEasyMax"], 0.5, goals["firstTimeEasyLevels"] + 0.5,
              colors="#e0821e", linestyles="dashed", linewidth=1)
    ax.hlines(goals["firstTimeMax"], goals["firstTimeEasyLevels"] + 0.5,
              goals["firstTimeLevels"] + 0.5, colors="#e0821e", linestyles="dashed", linewidth=1)
    for model in models:
        xs, ys = [], []
        for lv in model["levels"]:
            xs.append(lv["template"])
            # Beyond the top: at the top, with its figure written by it.
            ys.append(min(lv["attempts"], NO_WIN) if lv["attempts"] is not None else NO_WIN)
        label = "%s player (reaction %.2f s, aim noise %.0f°%s)" % (
            model["name"], model["reactionTime"], model["aimNoise"],
            ", one officer at a time" if model.get("oneAtATime") else "")
        colour = COLOURS.get(model["name"], None)
        ax.plot(xs, ys, marker="o", markersize=4, linewidth=1.6, label=label, color=colour)
        for x, y, lv in zip(xs, ys, model["levels"]):
            if model is models[0] and lv["curve"] == "hard":
                ax.annotate("%.1f" % y, (x, y), textcoords="offset points", xytext=(0, 6),
                            ha="center", fontsize=8, color=colour)
            if lv["attempts"] is None or lv["attempts"] > NO_WIN:
                note = "no win" if lv["attempts"] is None else "%.0f" % lv["attempts"]
                ax.annotate(note, (x, y), textcoords="offset points", xytext=(0, 5),
                            ha="center", fontsize=7, color=colour)
    ax.set_xlim(0.5, (levels[-1] if levels else 1) + 2.5)
    ax.set_ylim(0.8, NO_WIN + 0.6)
    ax.set_xticks([n for n in levels if n == 1 or n % 5 == 0])
    ax.set_xlabel("Level")
    ax.set_ylabel("Attempts (1 / win rate)")
    seeds = models[0]["levels"][0]["played"] if models and models[0]["levels"] else 0
    ax.set_title("Difficulty curve: attempts per level, %d tries per level and player" % seeds)
    handles, labels = ax.get_legend_handles_labels()
    from matplotlib.patches import Patch
    handles += [Patch(color="#f4c7c3"), Patch(color="#d7f0d2")]
    labels += ["marked hard", "marked relief"]
    ax.legend(handles, labels, loc="upper left", fontsize=8)
    ax.grid(axis="y", color="#dddddd", linewidth=0.6)
    fig.tight_layout()
    try:
        fig.savefig(argv[2])
    except OSError as e:
        print("curve_chart: cannot write %s: %s" % (argv[2], e), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
