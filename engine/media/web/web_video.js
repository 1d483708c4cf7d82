// Videos decoded by the browser: one muted, inline <video> element per open file, playing
// from a Blob URL of the file's bytes (read from the page's file system). The program asks
// once per frame for the newest picture; the renderer's upload of the target texture then
// copies the element's picture on the GPU (engine_web_video_upload, called by the WebGL
// texture functions) instead of pixels from the program's memory.
mergeInto(LibraryManager.library, {
  $EngineVideo: {
    videos: null,   // id -> video (made at start: library objects are text)
    targets: null,  // texture pixel buffer -> id of the video that fills it
    nextId: 1,
    init: function () {
      EngineVideo.videos = new Map();
      EngineVideo.targets = new Map();
    },
    mime: function (path) {
      var ext = (/\.([a-z0-9]+)$/i.exec(path) || [])[1] || '';
      return { mp4: 'video/mp4', m4v: 'video/mp4', webm: 'video/webm', ogv: 'video/ogg',
               mov: 'video/quicktime' }[ext.toLowerCase()] || '';
    },
    // The element's failure in the words a player's log can use.
    why: function (v) {
      var e = v.el.error;
      var kinds = { 1: 'loading was stopped', 2: 'a network error while loading',
                    3: 'the browser could not decode it',
                    4: 'the browser cannot play this file (format or codec not supported)' };
      var text = e ? (kinds[e.code] || 'error ' + e.code) : 'the browser cannot play it';
      return text;
    },
    put: function (text, out, size) { if (out && size > 0) stringToUTF8(text, out, size); },
    play: function (v) {
      // play() answers with a promise; a refusal is the element's error, seen in next.
      var p = v.el.play();
      if (p && p.catch) p.catch(function () {});
    },
    watch: function (v) {
      var el = v.el;
      if (!el.requestVideoFrameCallback) return;
      var seen = function (now, meta) {
        if (!EngineVideo.videos.has(v.id)) return;
        var d = meta.mediaTime - v.mediaTime;
        if (v.presented > 0 && d > 0 && d < 1) v.frameSeconds = d;
        v.mediaTime = meta.mediaTime;
        ++v.presented;
        el.requestVideoFrameCallback(seen);
      };
      el.requestVideoFrameCallback(seen);
    },
  },

  engine_web_video_open__deps: ['$EngineVideo'],
  engine_web_video_open__postset: 'EngineVideo.init();',
  engine_web_video_open: function (pathPtr, error, errorSize) {
    var path = UTF8ToString(pathPtr);
    var bytes;
    try {
      bytes = FS.readFile(path);
    } catch (e) {
      EngineVideo.put('cannot open: no such file', error, errorSize);
      return 0;
    }
    var el = document.createElement('video');
    el.muted = true;
    el.defaultMuted = true;
    el.playsInline = true;
    el.setAttribute('playsinline', '');
    el.setAttribute('muted', '');
    el.preload = 'auto';
    // The program loops (it rewinds at the end), as with any decoder.
    el.loop = false;
    var v = { id: EngineVideo.nextId++, el: el, presented: 0, taken: -1, uploaded: -1,
              mediaTime: 0, frameSeconds: 1 / 30, pixels: 0,
              url: URL.createObjectURL(new Blob([bytes], { type: EngineVideo.mime(path) })) };
    EngineVideo.videos.set(v.id, v);
    EngineVideo.watch(v);
    el.src = v.url;
    EngineVideo.play(v);
    return v.id;
  },

  // -1 failed (why in error), 0 at the end, 1 a picture of width x height at `seconds`,
  // 2 no picture yet.
  engine_web_video_next__deps: ['$EngineVideo'],
  engine_web_video_next: function (id, width, height, seconds, frameSeconds, error, errorSize) {
    var v = EngineVideo.videos.get(id);
    if (!v) return -1;
    var el = v.el;
    if (el.error) {
      EngineVideo.put(EngineVideo.why(v), error, errorSize);
      return -1;
    }
    if (el.ended) return 0;
    if (el.readyState < 2 || !el.videoWidth || !el.videoHeight) return 2;  // HAVE_CURRENT_DATA
    if (!el.requestVideoFrameCallback && el.currentTime !== v.mediaTime) {
      v.mediaTime = el.currentTime;
      ++v.presented;
    }
    if (el.paused && !el.seeking) EngineVideo.play(v);
    HEAP32[width >> 2] = el.videoWidth;
    HEAP32[height >> 2] = el.videoHeight;
    HEAPF64[seconds >> 3] = v.mediaTime;
    HEAPF64[frameSeconds >> 3] = v.frameSeconds;
    return 1;
  },

  // The texture whose pixel buffer is `pixels` shows this video's newest picture from now on.
  engine_web_video_target__deps: ['$EngineVideo'],
  engine_web_video_target: function (id, pixels) {
    var v = EngineVideo.videos.get(id);
    if (!v) return;
    if (v.pixels && v.pixels !== pixels) EngineVideo.targets.delete(v.pixels);
    v.pixels = pixels;
    EngineVideo.targets.set(pixels, id);
  },

  engine_web_video_rewind__deps: ['$EngineVideo'],
  engine_web_video_rewind: function (id, error, errorSize) {
    var v = EngineVideo.videos.get(id);
    if (!v) return 0;
    if (v.el.error) {
      EngineVideo.put(EngineVideo.why(v), error, errorSize);
      return 0;
    }
    v.el.currentTime = 0;
    EngineVideo.play(v);
    return 1;
  },

  engine_web_video_close__deps: ['$EngineVideo'],
  engine_web_video_close: function (id) {
    var v = EngineVideo.videos.get(id);
    if (!v) return;
    EngineVideo.videos.delete(id);
    if (v.pixels) EngineVideo.targets.delete(v.pixels);
    v.el.pause();
    v.el.removeAttribute('src');
    v.el.load();
    URL.revokeObjectURL(v.url);
  },

  // A texture upload of `pixels`: when a video fills that buffer, its element's picture is
  // copied instead (1); 0 leaves the upload to the caller. `internalFormat` < 0 is a
  // sub-image update of an allocated texture, skipped while the picture is the one sent last.
  engine_web_video_upload__deps: ['$EngineVideo', '$GL'],
  engine_web_video_upload: function (pixels, target, level, internalFormat, x, y, w, h, format,
                                     type) {
    var id = EngineVideo.targets.get(pixels);
    if (id === undefined) return 0;
    var v = EngineVideo.videos.get(id), el = v && v.el;
    // Between pictures (a rewind's seek) the texture keeps the last one.
    if (!el || el.readyState < 2) return internalFormat < 0 ? 1 : 0;
    if (el.videoWidth !== w || el.videoHeight !== h) return 0;
    if (internalFormat < 0) {
      if (v.uploaded === v.presented) return 1;
      GLctx.texSubImage2D(target, level, x, y, format, type, el);
    } else {
      GLctx.texImage2D(target, level, internalFormat, format, type, el);
    }
    v.uploaded = v.presented;
    return 1;
  },
});
