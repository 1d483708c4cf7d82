// fetch for the game's HTTP client: the size cap while reading, a connect timeout (until the
// answer's headers) and a total one; the answer goes back through engine_web_fetch_done.
mergeInto(LibraryManager.library, {
  // Requests in flight by id (the map is made at start: library objects are written as text).
  $EngineFetch__postset: 'EngineFetch.running = new Map();',
  $EngineFetch: { running: null },

  engine_web_fetch__deps: ['$EngineFetch', 'malloc', 'free'],
  engine_web_fetch: function (id, url, post, headersJson, body, bodyBytes, maxBytes, connectMs,
                               totalMs) {
    var target = UTF8ToString(url);
    var headers = JSON.parse(UTF8ToString(headersJson));
    var controller = new AbortController();
    var why = '';
    var stop = function (reason) { why = reason; controller.abort(); };
    var connectTimer = setTimeout(function () { stop('connection timed out'); }, connectMs);
    var totalTimer = setTimeout(function () { stop('timed out'); }, totalMs);
    var entry = { controller: controller, cancelled: false };
    EngineFetch.running.set(id, entry);
    var init = { method: post ? 'POST' : 'GET', headers: headers, signal: controller.signal,
                 redirect: 'follow', credentials: 'omit', cache: 'no-store' };
    if (post) init.body = HEAPU8.slice(body, body + bodyBytes);
    var finish = function (status, bytes, headerText, error, finalUrl) {
      clearTimeout(connectTimer);
      clearTimeout(totalTimer);
      EngineFetch.running.delete(id);
      if (entry.cancelled) return;
      var n = bytes ? bytes.length : 0;
      var b = _malloc(Math.max(1, n));
      if (n) HEAPU8.set(bytes, b);
      var h = allocateUTF8(headerText || '');
      var e = error ? allocateUTF8(error) : 0;
      var u = allocateUTF8(finalUrl || target);
      _engine_web_fetch_done(id, status, b, n, h, e, u);
      _free(b); _free(h); if (e) _free(e); _free(u);
    };
    fetch(target, init).then(function (response) {
      clearTimeout(connectTimer);
      if (response.url && !/^https:\/\//i.test(response.url))
        throw new Error('redirected away from https');
      var length = Number(response.headers.get('content-length'));
      if (length > maxBytes) throw new Error('the body is longer than ' + maxBytes + ' bytes');
      var headerText = '';
      response.headers.forEach(function (value, name) {
        headerText += name.toLowerCase() + '\n' + value + '\n';
      });
      var reader = response.body.getReader();
      var parts = [], total = 0;
      var pump = function () {
        return reader.read().then(function (step) {
          if (step.done) {
            var all = new Uint8Array(total), at = 0;
            parts.forEach(function (p) { all.set(p, at); at += p.length; });
            finish(response.status, all, headerText, '', response.url);
            return;
          }
          total += step.value.length;
          if (total > maxBytes) {
            controller.abort();
            throw new Error('the body is longer than ' + maxBytes + ' bytes');
          }
          parts.push(step.value);
          return pump();
        });
      };
      return pump();
    }).catch(function (err) {
      finish(0, null, '', why || String((err && err.message) || err), target);
    });
  },

  engine_web_fetch_cancel__deps: ['$EngineFetch'],
  engine_web_fetch_cancel: function (id) {
    var entry = EngineFetch.running.get(id);
    if (!entry) return;
    entry.cancelled = true;
    entry.controller.abort();
    EngineFetch.running.delete(id);
  },
});
