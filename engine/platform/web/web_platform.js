// The page's side of the web backends: the canvas and its input events, the page's
// visibility, the storage sync, Web Audio, vibration and the end of the run. The game reads
// queued input once per frame; visibility and storage answers call into it at once.
mergeInto(LibraryManager.library, {
  $EngineWeb__postset: 'EngineWeb.init();',
  $EngineWeb: {
    events: [],
    fingers: null,  // pointer id -> finger number (made at start: library objects are text)
    nextFinger: 1,
    mouseDown: false,
    audio: null,
    init: function () { EngineWeb.fingers = new Map(); },
    canvas: function () { return Module['canvas']; },
    // Canvas pixels, origin bottom-left, y up (the engine's screen convention).
    toPixels: function (clientX, clientY) {
      var c = EngineWeb.canvas();
      var r = c.getBoundingClientRect();
      var x = (clientX - r.left) * c.width / Math.max(1, r.width);
      var y = (clientY - r.top) * c.height / Math.max(1, r.height);
      return [x, c.height - y];
    },
    push: function (type, finger, clientX, clientY) {
      var p = EngineWeb.toPixels(clientX, clientY);
      EngineWeb.events.push([type, finger, p[0], p[1]]);
    },
    // The portrait box the canvas fills: the whole page when the page is portrait, a 9:16
    // column in the middle (bars either side) when it is wider; backing pixels at the
    // screen's density, so it stays sharp.
    layout: function () {
      var c = EngineWeb.canvas();
      var w = window.innerWidth, h = window.innerHeight;
      var cssW = w, cssH = h;
      if (w * 16 > h * 9 && w > h * 0.75) cssW = Math.round(h * 9 / 16);
      var dpr = window.devicePixelRatio || 1;
      c.style.width = cssW + 'px';
      c.style.height = cssH + 'px';
      var pw = Math.max(1, Math.round(cssW * dpr)), ph = Math.max(1, Math.round(cssH * dpr));
      if (c.width !== pw || c.height !== ph) {
        c.width = pw;
        c.height = ph;
      }
      return dpr;
    },
    startAudio: function () {
      if (EngineWeb.audio || !EngineWeb.audioWanted) return;
      var Ctx = window.AudioContext || window.webkitAudioContext;
      if (!Ctx) return;
      var ctx;
      try {
        ctx = new Ctx({ sampleRate: 44100 });
      } catch (e) {
        ctx = new Ctx();
      }
      // A script processor runs on the page's own thread: no worklet, no shared memory.
      var frames = 2048;
      var node = ctx.createScriptProcessor(frames, 0, 2);
      var buffer = _malloc(frames * 8);
      node.onaudioprocess = function (e) {
        var left = e.outputBuffer.getChannelData(0), right = e.outputBuffer.getChannelData(1);
        var n = left.length;
        _engine_web_mix(buffer, n, ctx.sampleRate | 0);
        var mixed = HEAPF32.subarray(buffer >> 2, (buffer >> 2) + n * 2);
        for (var i = 0; i < n; ++i) {
          left[i] = mixed[2 * i];
          right[i] = mixed[2 * i + 1];
        }
      };
      node.connect(ctx.destination);
      EngineWeb.audio = ctx;
      if (ctx.state === 'suspended') ctx.resume();
      _engine_web_audio_started();
    },
    listen: function () {
      var c = EngineWeb.canvas();
      var gesture = function () { EngineWeb.startAudio(); };
      c.addEventListener('pointerdown', function (e) {
        gesture();
        if (e.pointerType === 'mouse') {
          if (e.button !== 0) return;
          EngineWeb.mouseDown = true;
          EngineWeb.push(1, 0, e.clientX, e.clientY);
        } else {
          var f = EngineWeb.nextFinger++;
          EngineWeb.fingers.set(e.pointerId, f);
          EngineWeb.push(1, f, e.clientX, e.clientY);
        }
        if (c.setPointerCapture) c.setPointerCapture(e.pointerId);
        e.preventDefault();
      });
      c.addEventListener('pointermove', function (e) {
        if (e.pointerType === 'mouse') {
          if (EngineWeb.mouseDown) EngineWeb.push(2, 0, e.clientX, e.clientY);
        } else if (EngineWeb.fingers.has(e.pointerId)) {
          EngineWeb.push(2, EngineWeb.fingers.get(e.pointerId), e.clientX, e.clientY);
        }
        e.preventDefault();
      });
      var up = function (e) {
        if (e.pointerType === 'mouse') {
          if (e.button !== 0 || !EngineWeb.mouseDown) return;
          EngineWeb.mouseDown = false;
          EngineWeb.push(3, 0, e.clientX, e.clientY);
        } else if (EngineWeb.fingers.has(e.pointerId)) {
          EngineWeb.push(3, EngineWeb.fingers.get(e.pointerId), e.clientX, e.clientY);
          EngineWeb.fingers.delete(e.pointerId);
          if (EngineWeb.fingers.size === 0) EngineWeb.nextFinger = 1;
        }
        e.preventDefault();
      };
      c.addEventListener('pointerup', up);
      c.addEventListener('pointercancel', up);
      // Touches are pointers already; no scrolling, zooming or long-press menu on the game.
      c.addEventListener('touchstart', function (e) { e.preventDefault(); }, { passive: false });
      c.addEventListener('contextmenu', function (e) { e.preventDefault(); });
      window.addEventListener('keydown', function (e) {
        gesture();
        if (e.repeat) return;
        EngineWeb.events.push([4, 0, 0, 0, e.key]);
        if (e.key === 'Escape' || e.key === 'Backspace') e.preventDefault();
      });
      window.addEventListener('keyup', function (e) {
        EngineWeb.events.push([5, 0, 0, 0, e.key]);
      });
      // The browser's back gesture as the back button: the page keeps one history entry of
      // its own and puts it back each time it is used.
      if (window.history && history.pushState) {
        history.pushState({ backButton: 1 }, '');
        window.addEventListener('popstate', function () {
          EngineWeb.events.push([4, 0, 0, 0, 'Escape']);
          EngineWeb.events.push([5, 0, 0, 0, 'Escape']);
          history.pushState({ backButton: 1 }, '');
        });
      }
      document.addEventListener('visibilitychange', function () {
        _engine_web_visibility(document.visibilityState === 'hidden' ? 1 : 0);
      });
      // A page closed while visible goes through here only.
      window.addEventListener('pagehide', function () { _engine_web_visibility(1); });
      window.addEventListener('resize', function () { EngineWeb.layout(); });
    },
  },

  engine_web_start__deps: ['$EngineWeb', 'malloc'],
  engine_web_start: function (audioWanted) {
    EngineWeb.audioWanted = !!audioWanted;
    EngineWeb.listen();
    return EngineWeb.layout();
  },

  // Canvas backing size; the density of the screen in CSS pixels per inch times its ratio.
  engine_web_canvas_size__deps: ['$EngineWeb'],
  engine_web_canvas_size: function (w, h) {
    EngineWeb.layout();
    var c = EngineWeb.canvas();
    HEAP32[w >> 2] = c.width;
    HEAP32[h >> 2] = c.height;
    return window.devicePixelRatio || 1;
  },

  // Next queued event: 0 none, 1 down, 2 move, 3 up (finger, x, y), 4 key down, 5 key up
  // (the key's name written to `key`, at most `keySize` bytes).
  engine_web_next_event__deps: ['$EngineWeb'],
  engine_web_next_event: function (finger, x, y, key, keySize) {
    var e = EngineWeb.events.shift();
    if (!e) return 0;
    HEAP32[finger >> 2] = e[1];
    HEAPF32[x >> 2] = e[2];
    HEAPF32[y >> 2] = e[3];
    stringToUTF8(e[4] || '', key, keySize);
    return e[0];
  },

  // Pushes the data folder to IndexedDB; answers engine_web_synced(id, error text or 0).
  engine_web_sync: function (id) {
    FS.syncfs(false, function (err) {
      var text = 0;
      if (err) {
        var message = String(err && (err.message || err.name || err.errno || err));
        text = allocateUTF8(message);
      }
      _engine_web_synced(id, text);
      if (text) _free(text);
    });
  },

  engine_web_vibrate: function (pattern, count) {
    // Browsers refuse (and complain) until the player has touched the page.
    var active = navigator.userActivation ? navigator.userActivation.hasBeenActive : true;
    if (!navigator.vibrate || !active) return 0;
    var list = [];
    for (var i = 0; i < count; ++i) list.push(HEAP32[(pattern >> 2) + i]);
    try {
      return navigator.vibrate(list) ? 1 : 0;
    } catch (e) {
      return 0;
    }
  },

  // The game's clock after each frame (what --run-for counts), for the page and its tests.
  engine_web_clock: function (seconds) { window.engineClock = seconds; },

  engine_web_first_frame: function () {
    if (Module['onGameFirstFrame']) Module['onGameFirstFrame']();
  },

  // The renderer the page found behind WebGL ("" when the browser does not say).
  engine_web_renderer: function (out, size) {
    stringToUTF8(String(window.engineRenderer || ''), out, size);
  },

  engine_web_now_ms: function () { return performance.now(); },

  // Game frames run in each page frame, only the last drawn (the page's frames-per-draw, for
  // long runs on the virtual clock); 1 unless the page says otherwise.
  engine_web_frames_per_draw: function () {
    var n = Math.floor(Number(Module['framesPerDraw']) || 1);
    return Math.max(1, Math.min(1000, n));
  },

  // The run is over: the page shows it and tells whoever waits (tests read the code).
  engine_web_exit: function (code) {
    if (Module['onGameExit']) Module['onGameExit'](code);
  },
});
