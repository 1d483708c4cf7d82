#!/usr/bin/python3
"""The web build in a real headless Chromium, from a loopback server: the page, touch,
saves in IndexedDB across reloads, the built-in player from the query string, a screenshot
against the desktop's, and reloads in the middle of saving.

    tests/web/test_web.py SITE_DIR DESKTOP_GETAWAY [unittest options]
"""
import base64
import io
import json
import math
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import UNCAUGHT_SPY, Browser, HttpsFiles, Site  # noqa: E402

SITE_DIR = None
DESKTOP = None
SUMMARY = re.compile(r"^summary: levels played (\d+), won (\d+), lost (\d+), gems ([+-]\d+), time",
                     re.M)
# A CSS-pixel phone screen at one device pixel per CSS pixel: software WebGL pays for every
# pixel, and the page's layout is the same at any ratio (checked in the page test).
PHONE_1X = {"width": 412, "height": 732, "ratio": 1}


def setUpModule():
    global SITE
    SITE = Site(SITE_DIR)


def tearDownModule():
    SITE.close()


def hand_script(browser, script):
    """Every later load of the page gets `script` as /tests/run.script."""
    browser.cdp("Page.addScriptToEvaluateOnNewDocument",
                {"source": "window.getawayFiles = %s;" % json.dumps({"/tests/run.script": script})})


def script_page(browser, query, script):
    """Opens the page with `script` handed to it, run with --script."""
    hand_script(browser, script)
    fresh_console(browser)
    browser.open(SITE.url + "index.html?script=/tests/run.script&" + query)


def fresh_console(browser):
    """Forgets the console so far (also what the browser has not handed over yet)."""
    browser.console()
    browser.logs.clear()
    browser.out_index = 0
    browser.out = []


def clock(browser):
    """The game's clock after its last frame (what --run-for counts)."""
    return browser.js("return window.engineClock || 0")


def wait_clock(browser, t, timeout=180):
    end = time.time() + timeout
    while clock(browser) < t:
        if time.time() > end:
            raise AssertionError("the game clock did not reach %.2f s (at %.2f)" % (t, clock(browser)))
        time.sleep(0.02)


def exits_normally(test, browser, timeout):
    """The run ends with exit code 0; otherwise the game's last lines say why."""
    code = browser.wait_for_exit(timeout)
    test.assertEqual(code, "0", "exit code %s; the game printed:\n%s" % (
        code, "\n".join(browser.output()[-15:])))


def summary_of(test, browser):
    """The run's one summary line, matched."""
    summary = lines(browser, r"^summary: ")
    test.assertEqual(len(summary), 1, summary)
    m = SUMMARY.match(summary[0])
    test.assertIsNotNone(m, summary[0])
    return m


def lines(browser, pattern):
    rx = re.compile(pattern)
    return [text for text in browser.output() if rx.search(text)]


def read_idb_file(browser, path):
    """The bytes IndexedDB holds for a file of the data folder (what a reload would load),
    or None."""
    b64 = browser.driver.execute_async_script("""
        var path = arguments[0], done = arguments[arguments.length - 1];
        var open = indexedDB.open('/persistent');
        open.onerror = function () { done(null); };
        open.onsuccess = function () {
          var db = open.result;
          if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); return done(null); }
          var get = db.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').get(path);
          get.onsuccess = function () {
            var v = get.result; db.close();
            if (!v || !v.contents) return done(null);
            var bytes = new Uint8Array(v.contents), s = '';
            for (var i = 0; i < bytes.length; ++i) s += String.fromCharCode(bytes[i]);
            done(btoa(s));
          };
          get.onerror = function () { db.close(); done(null); };
        };""", path)
    return None if b64 is None else base64.b64decode(b64)


GEMS_TEXT = re.compile(r'^ui Inventory/Gems/Text .* text="(\d+)"')


def shown_gems(browser):
    found = [int(m.group(1)) for text in browser.output() for m in [GEMS_TEXT.match(text)] if m]
    return found[-1] if found else None


class Page(unittest.TestCase):
    def test_start_menu_on_a_phone_screen_with_a_sharp_portrait_canvas_and_no_errors(self):
        cases = [
            # viewport, device pixel ratio, the canvas's CSS box
            ("phone", {"width": 412, "height": 732, "ratio": 2}, (412, 732)),
            ("wide screen", {"width": 1280, "height": 720, "ratio": 1}, (405, 720)),
        ]
        for name, screen, css in cases:
            with self.subTest(name):
                b = Browser(phone=screen)
                try:
                    script_page(b, "virtual-time", "1.5 dump-ui\n1.6 quit\n")
                    exits_normally(self, b, 120)
                    self.assertTrue(lines(b, r"^ui StartMenu/"), "no start menu in:\n" +
                                    "\n".join(b.output()[-30:]))
                    box = b.js("var r = document.getElementById('canvas').getBoundingClientRect();"
                               "return [Math.round(r.width), Math.round(r.height)];")
                    self.assertEqual(tuple(box), css)
                    size = b.js("var c = document.getElementById('canvas'); return [c.width, c.height];")
                    self.assertEqual(tuple(size), (css[0] * screen["ratio"], css[1] * screen["ratio"]))
                    self.assertFalse(b.js("return document.getElementById('loading').offsetParent !== null"))
                    self.assertEqual(b.errors(), [])
                finally:
                    b.close()

    def test_a_browser_without_webgl2_is_told_so(self):
        b = Browser(phone=PHONE_1X, extra_flags=["--disable-webgl2"])
        try:
            b.open(SITE.url + "index.html")
            message = b.wait_for("window.getawayFailure || null", 30, "the failure message",
                                 stop_at_failure=False)
            self.assertIn("needs WebGL2", message)
            self.assertTrue(b.js("return document.getElementById('status').textContent").startswith(
                "This game needs WebGL2"))
        finally:
            b.close()


# Records what the page hands navigator.vibrate, then lets it vibrate.
VIBRATION_SPY = """(function () {
  window.vibrations = [];
  var real = navigator.vibrate ? navigator.vibrate.bind(navigator) : null;
  navigator.vibrate = function (pattern) {
    window.vibrations.push(Array.isArray(pattern) ? pattern.slice() : [pattern]);
    return real ? real(pattern) : false;
  };
})();"""
# On, off, on...: five 40 ms pulses between pauses of 410, 635, 110 and 110 ms.
WIN_VIBRATION = [40, 410, 40, 635, 40, 110, 40, 110, 40]


class Touch(unittest.TestCase):
    def touch(self, b, kind, x=None, y=None):
        points = [] if kind == "touchEnd" else [{"x": x, "y": y, "id": 1}]
        b.cdp("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def test_a_touch_drag_steers_the_villain_to_a_won_level_and_a_reload_keeps_it(self):
        # Level 1 cannot be won without steering (the level check refuses such a level): the
        # first officer must be faced and followed round as the villain walks past him.
        b = Browser(phone=PHONE_1X)
        try:
            b.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": VIBRATION_SPY})
            # Half a display frame of game time a frame: a touch sent a few frames after its
            # moment (the driver's round trips) is still close to it on a fast machine.
            b.open(SITE.url + "index.html?virtual-time&fps=120&summary&run-for=18")
            cx, cy = 206, 366
            wait_clock(b, 1.5)
            self.touch(b, "touchStart", cx, cy)
            self.touch(b, "touchEnd")
            start = clock(b)
            # Screen angles (counter-clockwise from screen right) at seconds after the tap:
            # toward the officer as the steering lesson asks, then round as he falls behind.
            self.touch(b, "touchStart", cx, cy)
            for after, angle in [(5.65, 50), (7.8, 10), (8.8, -40), (9.8, -90)]:
                wait_clock(b, start + after)
                r = math.radians(angle)
                # Page y grows downward.
                self.touch(b, "touchMove", cx + 150 * math.cos(r), cy - 150 * math.sin(r))
            exits_normally(self, b, 300)
            self.touch(b, "touchEnd")
            summary = lines(b, r"^summary: ")
            self.assertEqual(len(summary), 1, b.output()[-20:])
            self.assertEqual(SUMMARY.match(summary[0]).group(2), "1", summary[0])
            # The win's five pulses went to the browser's vibrator (the player touched the page).
            self.assertIn(WIN_VIBRATION, b.js("return window.vibrations"))
            # The run ends only once IndexedDB kept its saves: a reload starts on level 2.
            fresh_console(b)
            script_page(b, "virtual-time", "1.45 dump-ui\n1.5 quit\n")
            exits_normally(self, b, 120)
            self.assertTrue(lines(b, r'^ui LevelNumberIndicator/Text .*text="Level 2"'),
                            lines(b, r"LevelNumberIndicator"))
            self.assertEqual(b.errors(), [])
        finally:
            b.close()


class Autoplay(unittest.TestCase):
    def test_two_minutes_from_the_query_string_win_levels_and_a_second_load_goes_on(self):
        b = Browser(phone=PHONE_1X)
        try:
            b.open(SITE.url + "index.html?autoplay&seed=3&run-for=120&summary")
            exits_normally(self, b, 300)
            m = summary_of(self, b)
            self.assertGreaterEqual(int(m.group(2)), 3, m.group(0))
            self.assertEqual(b.errors(), [])
            fresh_console(b)
            b.open(SITE.url + "index.html?autoplay&seed=3&run-for=2&trace&virtual-time")
            exits_normally(self, b, 120)
            built = lines(b, r"level Levels/Level\d+$")
            self.assertTrue(built, "no level was built on the second load")
            self.assertGreater(int(re.search(r"(\d+)$", built[0]).group(1)), 1, built[0])
        finally:
            b.close()


class LongAutoplay(unittest.TestCase):
    def test_ten_minutes_of_play_without_a_console_error_or_an_uncaught_exception(self):
        # Ten minutes of the game's clock, every frame of it run; the page draws one frame in
        # thirty (twice a game second), which is what makes it take about a minute.
        b = Browser(phone=PHONE_1X)
        try:
            b.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": UNCAUGHT_SPY})
            b.open(SITE.url + "index.html?autoplay&seed=5&virtual-time&frames-per-draw=30"
                              "&run-for=600&summary")
            exits_normally(self, b, 600)
            m = summary_of(self, b)
            self.assertGreaterEqual(int(m.group(1)), 15, m.group(0))
            # The same game as the desktop's headless run of that seed and screen: levels,
            # wins and gems alike (once a villain who never left his start won every level).
            with tempfile.TemporaryDirectory() as data:
                r = subprocess.run([DESKTOP, "--headless", "--autoplay", "--seed", "5",
                                    "--run-for", "600", "--summary", "--screen", "412x732",
                                    "--dpi", "160", "--data-dir", data],
                                   capture_output=True, text=True, timeout=300)
            self.assertEqual(r.returncode, 0, r.stderr[-2000:])
            self.assertEqual(m.group(0), SUMMARY.search(r.stdout).group(0))
            self.assertIn("time 600.0 s", r.stdout)
            self.assertEqual(b.errors(), [])
            self.assertEqual(b.js("return window.uncaught"), [])
            self.assertFalse(lines(b, r"^\[(error|exception)\] "))
        finally:
            b.close()


class Screenshot(unittest.TestCase):
    # Mean absolute difference per channel (0-255) over the whole picture, and the share of
    # pixels off by more than 48 in a channel: the two renderers rasterise edges and blend
    # a little differently, the picture itself is the same.
    MEAN_TOLERANCE = 4.0
    FAR_SHARE_TOLERANCE = 0.02

    def test_the_canvas_matches_the_desktop_headless_picture_of_the_same_scripted_frame(self):
        from PIL import Image, ImageChops, ImageStat
        script = "1.5 tap 206 366\n3.0 screenshot\n3.1 quit\n"
        with tempfile.TemporaryDirectory() as data:
            with open(os.path.join(data, "run.script"), "w") as f:
                f.write(script)
            r = subprocess.run([DESKTOP, "--headless", "--seed", "1", "--screen", "412x732",
                                "--dpi", "160", "--data-dir", data, "--script",
                                os.path.join(data, "run.script")],
                               capture_output=True, text=True, timeout=120)
            self.assertEqual(r.returncode, 0, r.stderr)
            desktop = Image.open(os.path.join(data, "Screenshots", "Screenshot-1.png")).convert("RGB")
        b = Browser(phone=PHONE_1X)
        try:
            script_page(b, "virtual-time&seed=1&multisample=4", script)
            exits_normally(self, b, 120)
            png = b.js("""var f = Module.FS.readFile('/persistent/getaway/Screenshots/Screenshot-1.png');
                          var s = ''; for (var i = 0; i < f.length; ++i) s += String.fromCharCode(f[i]);
                          return btoa(s);""")
            web = Image.open(io.BytesIO(base64.b64decode(png))).convert("RGB")
        finally:
            b.close()
        self.assertEqual(web.size, desktop.size)
        diff = ImageChops.difference(web, desktop)
        mean = sum(ImageStat.Stat(diff).mean) / 3
        far = sum(1 for p in diff.getdata() if max(p) > 48) / (diff.size[0] * diff.size[1])
        if mean > self.MEAN_TOLERANCE or far > self.FAR_SHARE_TOLERANCE:
            out = os.path.join(tempfile.gettempdir(), "getaway-web-screenshot")
            os.makedirs(out, exist_ok=True)
            web.save(os.path.join(out, "web.png"))
            desktop.save(os.path.join(out, "desktop.png"))
        self.assertLessEqual(mean, self.MEAN_TOLERANCE, "mean difference %.2f" % mean)
        self.assertLessEqual(far, self.FAR_SHARE_TOLERANCE, "far pixels %.3f" % far)


def screenshot(browser, n):
    """The game's n-th screenshot of this data folder, as an RGB picture."""
    from PIL import Image
    png = browser.js("""var f = Module.FS.readFile('/persistent/getaway/Screenshots/Screenshot-' +
                                            arguments[0] + '.png');
                        var s = ''; for (var i = 0; i < f.length; ++i) s += String.fromCharCode(f[i]);
                        return btoa(s);""", n)
    return Image.open(io.BytesIO(base64.b64decode(png))).convert("RGB")


UI_RECT = re.compile(r"^ui (\S+) .*rect=(-?\d+),(-?\d+),(\d+),(\d+)")


def ui_box(browser, path, height):
    """The picture box (left, top, right, bottom) of a UI object from dump-ui lines, whose
    rectangles are in canvas pixels from the bottom left."""
    for text in browser.output():
        m = UI_RECT.match(text)
        if m and m.group(1) == path:
            x, y, w, h = (int(v) for v in m.groups()[1:])
            return (x, height - y - h, x + w, height - y)
    raise AssertionError("no %s in dump-ui:\n%s" % (path, "\n".join(lines(browser, r"^ui "))))


class CrossPromotionVideo(unittest.TestCase):
    """The start menu's ad plays a video downloaded from the catalogue: the browser decodes
    it and each new picture goes into the ad's texture."""
    VIDEO = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))), "content", "StreamingAssets", "Helvix", "harbor_heist.mp4")

    def play_served(self, name, body, script):
        """Serves a catalogue of one game whose video is `body`; a first load downloads it, a
        second one runs `script` on the start menu. The second load's browser is returned
        (closed by the caller) and the video's path in the data folder."""
        catalogue = {"dl": "", "ads": [{"adId": name, "gName": "Served Game",
                                         "gId": "com.example.served", "strSuff": "served"}]}
        server = HttpsFiles({"/helvix/" + name: body})
        self.addCleanup(server.close)
        catalogue["dl"] = server.url + "/helvix/"
        server.files["/configs"] = json.dumps(catalogue).encode()
        # Only the served game: the shipped videos are left out of the catalogue.
        query = ("config=HelvixConfig.configUrl=%s/configs&config=HelvixConfig.defaultAdData=[]"
                 % server.url)
        b = Browser(phone=PHONE_1X, extra_flags=server.trust_flags())
        self.addCleanup(b.close)
        b.open(SITE.url + "index.html?virtual-time&run-for=4&" + query)
        exits_normally(self, b, 120)
        self.assertIn("/helvix/" + name, server.requests)
        path = "/persistent/getaway/Helvix/" + name
        size = b.js("var p = Module.FS.analyzePath(arguments[0]);"
                    "return p.exists ? p.object.usedBytes : -1;", path)
        self.assertEqual(size, len(body), "the downloaded video in the data folder")
        script_page(b, query, script)
        exits_normally(self, b, 120)
        return b, path

    def test_a_served_video_plays_in_the_start_menu_tile(self):
        from PIL import ImageChops, ImageStat
        with open(self.VIDEO, "rb") as f:
            video = f.read()
        # Real time: the browser plays the video on the wall clock (this one moves all over).
        b, _ = self.play_served("teaser.mp4", video,
                                "4 screenshot\n4.7 screenshot\n4.8 dump-ui\n4.9 quit\n")
        first, second = screenshot(b, 1), screenshot(b, 2)
        box = ui_box(b, "HelvixAd/VideoParent/Video", first.size[1])
        tiles = [first.crop(box), second.crop(box)]
        for tile in tiles:
            # Not the clear colour the tile has before the first picture or for a bad video.
            white = sum(1 for p in tile.getdata() if min(p) > 245) / (tile.size[0] * tile.size[1])
            self.assertLess(white, 0.5, "the tile is still the fallback picture")
        moved = sum(ImageStat.Stat(ImageChops.difference(*tiles)).mean) / 3
        self.assertGreater(moved, 2.0, "the tile did not change between the screenshots")
        self.assertFalse(lines(b, r"\[warning\] Video"), lines(b, r"\[warning\]"))
        self.assertEqual(b.errors(), [])

    def test_a_video_the_browser_cannot_play_is_a_warning_and_the_fallback_picture(self):
        b, path = self.play_served("broken.mp4", b"not a video " * 400,
                                   "3.5 screenshot\n3.6 dump-ui\n3.7 quit\n")
        warnings = lines(b, r"^\[warning\] Video ")
        self.assertEqual(len(warnings), 1, b.output()[-20:])
        self.assertTrue(warnings[0].startswith("[warning] Video %s: the browser cannot play"
                                               % path), warnings[0])
        shot = screenshot(b, 1)
        tile = shot.crop(ui_box(b, "HelvixAd/VideoParent/Video", shot.size[1]))
        self.assertTrue(all(min(p) > 245 for p in tile.getdata()), "the tile is not the clear colour")
        self.assertEqual(b.errors(), [])


STORE = "/persistent/getaway/local-notifications.json"
# Counts what the page asks of the Notification API, then lets the real one do it.
NOTIFICATION_SPY = """(function () {
  window.shownNotifications = [];
  window.permissionRequests = 0;
  if (!window.Notification) return;
  var Real = window.Notification;
  var Spy = function (title, options) {
    window.shownNotifications.push({title: title, body: options && options.body});
    return new Real(title, options);
  };
  Spy.requestPermission = function () {
    ++window.permissionRequests;
    return Real.requestPermission.apply(Real, arguments);
  };
  Object.defineProperty(Spy, 'permission', {get: function () { return Real.permission; }});
  window.Notification = Spy;
})();"""


def read_text(browser, path):
    return browser.js("try { return Module.FS.readFile(arguments[0], {encoding: 'utf8'}); }"
                      "catch (e) { return null; }", path)


def platform_calls(browser, call):
    text = read_text(browser, "/persistent/getaway/platform.jsonl") or ""
    found = [json.loads(line) for line in text.splitlines() if line.strip()]
    return [j for j in found if j.get("call") == call]


def pending(browser):
    """The scheduled notifications of the store, earliest first."""
    store = json.loads(read_text(browser, STORE))
    return sorted((n for n in store["notifications"] if not n["delivered"]),
                  key=lambda n: n["fireTime"])


class Notifications(unittest.TestCase):
    """What the game schedules reaches the browser's Notification API when the player
    allowed it (granted or denied through the DevTools protocol), else it is only recorded."""

    def browser(self, permissions):
        b = Browser(phone=PHONE_1X)
        self.addCleanup(b.close)
        b.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": NOTIFICATION_SPY})
        if permissions is not None:
            # The other permissions of the origin are refused: an empty list denies.
            b.cdp("Browser.grantPermissions", {"origin": SITE.url.rstrip("/"),
                                               "permissions": permissions})
        return b

    def schedule(self, b):
        """A first visit: the game schedules its notifications (on the real clock, as the
        next visit that delivers them while it is open)."""
        b.open(SITE.url + "index.html?run-for=3")
        exits_normally(self, b, 120)
        scheduled = pending(b)
        self.assertGreaterEqual(len(scheduled), 2, scheduled)
        return scheduled

    def visit_later(self, b, after):
        """A visit once the page was closed past the fire time of `after` (a notification):
        its clock starts a minute later."""
        clock = b.js("var d = new Date((arguments[0] + 60) * 1000);"
                     "var p = function (n) { return (n < 10 ? '0' : '') + n; };"
                     "return d.getFullYear() + '-' + p(d.getMonth() + 1) + '-' + p(d.getDate()) +"
                     "  'T' + p(d.getHours()) + ':' + p(d.getMinutes()) + ':' + p(d.getSeconds());",
                     after["fireTime"])
        fresh_console(b)
        b.open(SITE.url + "index.html?virtual-time&run-for=3&clock=" + clock)
        exits_normally(self, b, 120)
        return [c for c in platform_calls(b, "deliverNotification") if c["late"]]

    def test_allowed_they_are_shown_while_the_page_is_open_and_at_the_next_visit(self):
        b = self.browser(["notifications"])
        self.schedule(b)
        # While the page is open: the earliest one falls due a second from now (half an hour
        # of play would bring it; the store is what the page delivers from).
        fresh_console(b)
        b.open(SITE.url + "index.html?run-for=8")
        wait_clock(b, 3)
        first = pending(b)[0]
        b.js("""var store = JSON.parse(Module.FS.readFile(arguments[0], {encoding: 'utf8'}));
                store.notifications.forEach(function (n) {
                  if (n.id === arguments[1]) n.fireTime = Math.floor(Date.now() / 1000) + 1; });
                Module.FS.writeFile(arguments[0], JSON.stringify(store));""".replace(
            "arguments[1]", str(first["id"])), STORE)
        shown = b.wait_for("window.shownNotifications.length ? window.shownNotifications : null",
                           20, "a notification shown")
        self.assertEqual(shown, [{"title": first["title"], "body": first["text"]}])
        exits_normally(self, b, 120)
        on_time = [c for c in platform_calls(b, "deliverNotification") if not c["late"]]
        self.assertEqual([(c["id"], c["shownInBrowser"]) for c in on_time], [(first["id"], True)])
        self.assertEqual(b.js("return window.permissionRequests"), 0)
        # Two fell due while the page was closed: both delivered, the latest shown.
        due = pending(b)[:2]
        late = self.visit_later(b, due[1])
        self.assertEqual([c["id"] for c in late], [n["id"] for n in due])
        self.assertEqual([c["shownInBrowser"] for c in late], [False, True])
        self.assertEqual(late[0]["notShownBecause"], "a later one was shown in its place")
        self.assertEqual(b.js("return window.shownNotifications.map(function (n) { return n.title; })"),
                         [due[1]["title"]])
        self.assertEqual(b.errors(), [])

    def test_refused_they_are_only_recorded_and_never_asked_for(self):
        b = self.browser([])
        due = self.schedule(b)[:1]
        late = self.visit_later(b, due[0])
        self.assertEqual([(c["id"], c["shownInBrowser"]) for c in late], [(due[0]["id"], False)])
        self.assertEqual(late[0]["notShownBecause"], "the player did not allow notifications")
        self.assertEqual(b.js("return window.shownNotifications"), [])
        self.assertEqual(b.js("return window.permissionRequests"), 0)
        self.assertEqual(b.errors(), [])

    def test_the_question_waits_for_a_touch_after_a_minute_of_play(self):
        b = self.browser(None)
        touch = Touch.touch
        b.open(SITE.url + "index.html?virtual-time&run-for=6")
        wait_clock(b, 3)  # the game has scheduled, and the page's timer has seen it
        touch(None, b, "touchStart", 206, 600)
        touch(None, b, "touchEnd")
        exits_normally(self, b, 120)
        self.assertEqual(b.js("return window.permissionRequests"), 0, "asked before a minute of play")
        # Four frames a second: a minute of the game's clock goes by in seconds, and the page's
        # once-a-second timer has several ticks left before the run ends, however fast it runs.
        b.open(SITE.url + "index.html?virtual-time&fps=4&run-for=100")
        wait_clock(b, 63)
        for _ in range(10):
            touch(None, b, "touchStart", 206, 600)
            touch(None, b, "touchEnd")
            time.sleep(0.5)
            if b.js("return window.permissionRequests"):
                break
        self.assertEqual(b.js("return window.permissionRequests"), 1)
        exits_normally(self, b, 300)
        self.assertEqual(len(platform_calls(b, "notificationPermission")), 1)
        self.assertEqual(b.errors(), [])


class ReloadDuringSave(unittest.TestCase):
    def test_a_page_reloaded_while_saving_loads_the_last_complete_save(self):
        b = Browser(phone=PHONE_1X)
        try:
            script_page(b, "virtual-time", "1 console setgems 111\n1.5 quit\n")
            exits_normally(self, b, 120)
            kept = {111}
            # A new gem count every frame from 1 s on (each one a save and a storage sync);
            # the page is reloaded at a moment of the game's clock in the middle of them.
            for reload_at in (1.05, 1.4, 2.2):
                with self.subTest(reload_at=reload_at):
                    base = 1000 * len(kept)
                    values = [base + i for i in range(180)]
                    script = "".join("%.4f console setgems %d\n" % (1 + i / 60, v)
                                     for i, v in enumerate(values))
                    hand_script(b, script)
                    fresh_console(b)
                    b.open(SITE.url + "index.html?script=/tests/run.script&virtual-time")
                    wait_clock(b, reload_at)
                    b.js("location.reload();")
                    time.sleep(0.5)
                    # Whatever the reload caught, the next start reads a whole save.
                    script_page(b, "virtual-time", "1.45 dump-ui\n1.5 quit\n")
                    exits_normally(self, b, 120)
                    gems = shown_gems(b)
                    self.assertIn(gems, kept | set(values), "shown gems %r" % gems)
                    self.assertEqual(b.errors(), [])
                    self.assertFalse(lines(b, r"damaged|backup|could not be read"),
                                     lines(b, r"damaged|backup|could not be read"))
                    kept.add(gems)
        finally:
            b.close()


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    SITE_DIR, DESKTOP = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
