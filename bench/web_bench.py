#!/usr/bin/python3
"""The web build's figures in headless Chromium (SwiftShader), from tools/serve_web:

- site size: every file, and what a browser that takes gzip downloads;
- load to first frame: navigation start to the game's first drawn frame;
- frame cost: a played frame (the built-in player) against an empty clear-and-swap frame of
  the same canvas, in the same page and run: every animation-frame callback is timed (with
  gl.finish after it), and so is the time from one frame to the next, which includes the
  drawing the browser does in its GPU process (the game's frames first, then the empty ones);
- console errors and uncaught exceptions over the run (`--seconds 600`: ten real minutes).

    bench/web_bench.py [SITE_DIR] [--seconds S]
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tests", "web"))
from browser import UNCAUGHT_SPY, Browser, Site  # noqa: E402

PHONE_1X = {"width": 412, "height": 732, "ratio": 1}

# Times each animation-frame callback with its GPU work finished; `getawayFrameTimes` holds
# them, `getawayFramePhase` says whose they are.
TIME_FRAMES = """
(function () {
  window.getawayFrameTimes = { game: [], empty: [] };
  window.getawayFrameCalls = { game: [], empty: [] };
  window.getawayFrameStarts = { game: [], empty: [] };
  window.getawayFramePhase = 'game';
  var raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = function (cb) {
    return raf(function (t) {
      var t0 = performance.now();
      var starts = window.getawayFrameStarts[window.getawayFramePhase];
      if (starts) starts.push(t0);
      cb(t);
      var calls = window.getawayFrameCalls[window.getawayFramePhase];
      if (calls) calls.push(performance.now() - t0);
      var c = document.getElementById('canvas');
      var gl = c && c.getContext('webgl2');
      if (gl) gl.finish();
      var list = window.getawayFrameTimes[window.getawayFramePhase];
      if (list) list.push(performance.now() - t0);
    });
  };
})();"""

EMPTY_FRAMES = """
var done = arguments[arguments.length - 1], n = arguments[0];
window.getawayFramePhase = 'empty';
var gl = document.getElementById('canvas').getContext('webgl2');
var left = n;
function frame() {
  gl.bindFramebuffer(gl.FRAMEBUFFER, null);
  gl.clearColor(0.1, 0.2, 0.3, 1);
  gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
  if (--left > 0) requestAnimationFrame(frame); else done(true);
}
requestAnimationFrame(frame);"""


def median(values):
    v = sorted(values)
    return v[len(v) // 2] if v else float("nan")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser()
    ap.add_argument("site", nargs="?", default=os.path.join(root, "build", "web", "site"))
    ap.add_argument("--seconds", type=float, default=30)
    a = ap.parse_args()

    files = sorted(f for f in os.listdir(a.site) if not f.endswith(".gz"))
    total = sum(os.path.getsize(os.path.join(a.site, f)) for f in files)
    transfer = 0
    for f in files:
        gz = os.path.join(a.site, f + ".gz")
        transfer += os.path.getsize(gz if os.path.exists(gz) else os.path.join(a.site, f))
    print("site: %d files, %.2f MB, %.2f MB transferred with gzip" % (
        len(files), total / 1e6, transfer / 1e6))

    site = Site(a.site)
    b = Browser(phone=PHONE_1X)
    try:
        b.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": TIME_FRAMES})
        b.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": UNCAUGHT_SPY})
        b.open(site.url + "index.html?autoplay&seed=3&summary&run-for=%g" % a.seconds)
        b.wait_for_exit(a.seconds * 20 + 120)
        # performance.now() counts from the navigation's start.
        first = b.js("return window.getawayFirstFrameMs")
        print("load to first frame: %.0f ms" % first)
        game = b.js("return window.getawayFrameTimes.game")
        b.driver.execute_async_script(EMPTY_FRAMES, 300)
        empty = b.js("return window.getawayFrameTimes.empty")
        # The first frames build shaders and the first level; the played ones are the rest.
        played = game[len(game) // 10:]
        g, e = median(played), median(empty)
        print("frame work on the page's thread (callback + gl.finish): played %.2f ms (median of %d),"
              " empty %.2f ms (median of %d), ratio %.1f" % (g, len(played), e, len(empty), g / e))
        # Of that, the callback itself (the wasm frame and its WebGL calls) and the rest, the
        # wait in gl.finish for the browser's GPU process to draw them.
        calls = b.js("return window.getawayFrameCalls.game")[len(game) // 10:]
        print("of the played frame: callback %.2f ms, gl.finish %.2f ms" % (
            median(calls), g - median(calls)))
        # What the frame rate says, the drawing in the browser's GPU process included.
        def gaps(starts):
            return [b - a for a, b in zip(starts, starts[1:])]
        starts = b.js("return window.getawayFrameStarts")
        gg = median(gaps(starts["game"][len(starts["game"]) // 10:]))
        ge = median(gaps(starts["empty"]))
        print("frame to frame: played %.1f ms, empty %.1f ms, ratio %.1f" % (gg, ge, gg / ge))
        errors = b.errors()
        print("console errors: %d" % len(errors))
        for line in errors[:10]:
            print("  " + line)
        uncaught = b.js("return window.uncaught")
        print("uncaught exceptions: %d" % len(uncaught))
        for line in uncaught[:10]:
            print("  " + line)
    finally:
        b.close()
        site.close()


if __name__ == "__main__":
    main()
