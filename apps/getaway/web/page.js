// The page around the game: checks what the game needs, shows the download's progress,
// turns the query string into the command line, keeps the data folder in IndexedDB and
// sends the game's output to the console.
(function () {
  'use strict';
  var loading = document.getElementById('loading');
  var status = document.getElementById('status');
  var fill = document.getElementById('fill');

  function fail(message) {
    loading.classList.add('failed');
    loading.style.display = 'flex';
    status.textContent = message;
    window.getawayFailure = message;
  }
  function show(text, fraction) {
    status.textContent = text;
    if (fraction !== undefined) fill.style.width = Math.round(fraction * 100) + '%';
  }

  var probe = document.createElement('canvas').getContext('webgl2');
  if (!probe) {
    fail('This game needs WebGL2, which this browser does not offer (or has switched off). ' +
         'Try an up-to-date Chrome, Firefox, Safari or Edge with hardware acceleration on.');
    return;
  }
  // The renderer behind the browser's WebGL (where the browser tells it): the game draws
  // without multisampling on a software one, as on the desktop.
  var info = probe.getExtension('WEBGL_debug_renderer_info');
  window.engineRenderer = String(probe.getParameter(info ? info.UNMASKED_RENDERER_WEBGL
                                                          : probe.RENDERER) || '');
  var lost = probe.getExtension('WEBGL_lose_context');
  if (lost) lost.loseContext();

  // ?autoplay&seed=3&run-for=120 is --autoplay --seed 3 --run-for 120. One key is the
  // page's own: frames-per-draw=N runs N game frames in each of the page's frames and draws
  // the last (long runs on the virtual clock: ten minutes of play in a minute or two).
  var args = [];
  var framesPerDraw = 1;
  new URLSearchParams(location.search).forEach(function (value, key) {
    if (key === 'frames-per-draw') {
      framesPerDraw = Number(value);
      if (!(framesPerDraw >= 1 && framesPerDraw <= 1000 &&
            framesPerDraw === Math.floor(framesPerDraw))) {
        console.warn('frames-per-draw expects a whole number from 1 to 1000, got "' + value +
                     '"; drawing every frame');
        framesPerDraw = 1;
      }
      return;
    }
    args.push('--' + key);
    if (value !== '') args.push(value);
  });

  // Every line the game printed, in order, for whoever embeds or tests the page (the
  // console may drop lines when many come at once).
  var output = window.getawayOutput = [];
  var stdoutConsole = function (line) {
    output.push(line);
    console.log(line);
  };
  var stderrConsole = function (line) {
    output.push(line);
    if (/^\[(error|exception)\] /.test(line)) console.error(line);
    else if (/^\[warning\] /.test(line)) console.warn(line);
    else console.log(line);
  };

  var Module = {
    canvas: document.getElementById('canvas'),
    framesPerDraw: framesPerDraw,
    print: stdoutConsole,
    printErr: stderrConsole,
    setStatus: function (text) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
      if (m) show('Downloading… ' + Math.round(m[1] / 1048576 * 10) / 10 + ' of ' +
                  Math.round(m[2] / 1048576 * 10) / 10 + ' MB', m[1] / m[2]);
      else if (text) show(text.replace(/\.\.\./g, '…'));
    },
    preRun: [function () {
      var ENV = Module.ENV;
      ENV.GETAWAY_CONTENT_DIR = '/content';
      ENV.GETAWAY_FONT_DIR = '/fonts';
      ENV.XDG_DATA_HOME = '/persistent';
      ENV.HOME = '/persistent';
      // Files the embedding page hands the game (window.getawayFiles = {path: text}), e.g. a
      // script for --script.
      var files = window.getawayFiles || {};
      Object.keys(files).forEach(function (path) {
        var dir = path.replace(/\/[^\/]*$/, '');
        if (dir) Module.FS.mkdirTree(dir);
        Module.FS.writeFile(path, files[path]);
      });
      Module.FS.mkdir('/persistent');
      Module.FS.mount(Module.IDBFS, {}, '/persistent');
      Module.addRunDependency('storage');
      var refused = function (why) {
        fail('The game cannot keep your progress: this browser refused it storage (' + why +
             '). Allow site data for this page (it may be off in private windows) and reload.');
      };
      if (!window.indexedDB) return refused('no IndexedDB');
      try {
        Module.FS.syncfs(true, function (err) {
          if (err) return refused(String((err && (err.message || err.name)) || err));
          Module.removeRunDependency('storage');
        });
      } catch (e) {
        refused(String(e && e.message || e));
      }
    }],
    onRuntimeInitialized: function () {
      show('Starting…', 1);
      window.getawayStartedAt = performance.now();
      Module.callMain(args);
    },
    onGameFirstFrame: function () {
      window.getawayFirstFrameMs = performance.now();
      loading.style.display = 'none';
    },
    onGameExit: function (code) {
      window.getawayExitCode = code;
      var text = 'The game ended (exit code ' + code + ')';
      if (code === 0) console.log(text);
      else console.error(text);
    },
    onAbort: function (what) {
      fail('The game stopped: ' + what);
    },
  };
  window.Module = Module;
  var script = document.createElement('script');
  script.src = 'getaway.js';
  script.async = true;
  script.onerror = function () { fail('The game could not be downloaded; check the connection and reload.'); };
  document.body.appendChild(script);
  window.addEventListener('error', function (e) {
    if (e.error && e.error.stack) console.error(e.error.stack);
    if (!window.getawayFirstFrameMs) fail('The game could not start: ' + e.message);
  });
})();
