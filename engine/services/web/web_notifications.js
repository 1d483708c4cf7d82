// The browser's side of local notifications: a timer that lets the program deliver what is
// due (timers keep running, throttled, in a background tab, where animation frames stop),
// the Notification API, and the permission question, asked only inside a player's touch or
// key (browsers refuse or quieten a question without one) once the program wants it.
mergeInto(LibraryManager.library, {
  $EngineNotify: {
    timer: 0,
    wanted: false,
    asked: false,
    shown: null,  // notifications on screen (made at start: library objects are text)
    ask: function () {
      if (!EngineNotify.wanted || EngineNotify.asked || !window.Notification ||
          Notification.permission !== 'default')
        return;
      EngineNotify.asked = true;
      var done = false;
      var answered = function (answer) {
        // Browsers call the callback, answer the promise, or both.
        if (done) return;
        done = true;
        var text = allocateUTF8(String(answer || Notification.permission));
        _engine_web_notification_permission(text);
        _free(text);
      };
      try {
        var p = Notification.requestPermission(answered);
        if (p && p.then) p.then(answered, function () { answered('default'); });
      } catch (e) {
        answered('default');
      }
    },
  },

  engine_web_notify_start__deps: ['$EngineNotify', 'malloc', 'free'],
  engine_web_notify_start: function () {
    EngineNotify.shown = new Map();
    var gesture = function () { EngineNotify.ask(); };
    window.addEventListener('pointerup', gesture, true);
    window.addEventListener('keyup', gesture, true);
    // The first look once the program is running (what fell due while the page was closed).
    setTimeout(function () { _engine_web_notifications_poll(); }, 0);
    EngineNotify.timer = setInterval(function () { _engine_web_notifications_poll(); }, 1000);
  },

  engine_web_notify_stop__deps: ['$EngineNotify'],
  engine_web_notify_stop: function () {
    if (EngineNotify.timer) clearInterval(EngineNotify.timer);
    EngineNotify.timer = 0;
  },

  engine_web_notify_want_permission__deps: ['$EngineNotify'],
  engine_web_notify_want_permission: function (wanted) { EngineNotify.wanted = !!wanted; },

  // 1 shown; 0 not, with the reason in `why`.
  engine_web_notify_show__deps: ['$EngineNotify'],
  engine_web_notify_show: function (id, title, text, why, whySize) {
    var reason = '';
    if (!window.Notification) reason = 'this browser has no notifications';
    else if (Notification.permission === 'denied') reason = 'the player did not allow notifications';
    else if (Notification.permission !== 'granted') reason = 'the player was not asked yet';
    if (!reason) {
      try {
        var n = new Notification(UTF8ToString(title), { body: UTF8ToString(text), tag: String(id) });
        EngineNotify.shown.set(id, n);
        n.onclick = function () {
          window.focus();
          n.close();
        };
        n.onclose = function () { EngineNotify.shown.delete(id); };
        return 1;
      } catch (e) {
        // Some browsers (phones') show notifications only through a service worker.
        reason = 'the browser refused it: ' + String(e && e.message || e);
      }
    }
    stringToUTF8(reason, why, whySize);
    return 0;
  },

  engine_web_notify_close_all__deps: ['$EngineNotify'],
  engine_web_notify_close_all: function () {
    if (!EngineNotify.shown) return;
    EngineNotify.shown.forEach(function (n) { n.close(); });
    EngineNotify.shown.clear();
  },
});
