/*
 * Shows desktop notifications through libnotify, loaded at run time so that the program also
 * starts on machines without it. ShowDesktopNotification checks each precondition in turn and
 * gives the reason for the first that fails. A shown notification with an open label is kept in
 * g_waiting, where WaitForDesktopNotificationClick picks it up and runs a GLib loop until it is
 * clicked, closed or timed out. That state is shared by the whole process without a lock, and
 * holds one notification at a time.
 */
#include "engine/services/desktop/DesktopNotifier.h"

#include <dlfcn.h>

#include <cstdlib>

namespace engine {

namespace {

// The few libnotify and GLib entry points used, by their C signatures.
using InitFn = int (*)(const char*);
using ServerInfoFn = int (*)(char**, char**, char**, char**);
using NewFn = void* (*)(const char*, const char*, const char*);
using ShowFn = int (*)(void*, void**);
using UnrefFn = void (*)(void*);
using FreeFn = void (*)(void*);
using SetHintStringFn = void (*)(void*, const char*, const char*);
using ActionFn = void (*)(void*, char*, void*);
using AddActionFn = void (*)(void*, const char*, const char*, ActionFn, void*, FreeFn);
using ConnectFn = unsigned long (*)(void*, const char*, void (*)(), void*, void*, int);
using LoopNewFn = void* (*)(void*, int);
using LoopFn = void (*)(void*);
using TimeoutFn = unsigned (*)(unsigned, int (*)(void*), void*);
using RemoveFn = int (*)(unsigned);

struct LibNotify {
    void* handle = nullptr;
    InitFn init = nullptr;
    ServerInfoFn serverInfo = nullptr;
    NewFn create = nullptr;
    ShowFn show = nullptr;
    UnrefFn unref = nullptr;
    FreeFn gfree = nullptr;
    SetHintStringFn setHintString = nullptr;
    AddActionFn addAction = nullptr;
    ConnectFn connect = nullptr;
    LoopNewFn loopNew = nullptr;
    LoopFn loopRun = nullptr, loopQuit = nullptr, loopUnref = nullptr;
    TimeoutFn timeout = nullptr;
    RemoveFn removeSource = nullptr;
    bool initialised = false;

    // The cast takes its type from the member passed in. Nothing checks that signature against the
    // library, so each name must be paired with the right member.
    template <typename F>
    bool Find(F& fn, const char* name) {
        fn = reinterpret_cast<F>(dlsym(handle, name));
        return fn != nullptr;
    }
    bool Load() {
        if (handle) return true;
        // RTLD_NOW resolves the library's symbols here, so a broken installation fails at this
        // call and not in the middle of a later one.
        handle = dlopen("libnotify.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return false;
        // GLib's functions come with libnotify's own dependencies.
        return Find(init, "notify_init") && Find(serverInfo, "notify_get_server_info") &&
               Find(create, "notify_notification_new") && Find(show, "notify_notification_show") &&
               Find(unref, "g_object_unref") && Find(gfree, "g_free") &&
               Find(setHintString, "notify_notification_set_hint_string") &&
               Find(addAction, "notify_notification_add_action") &&
               Find(connect, "g_signal_connect_data") && Find(loopNew, "g_main_loop_new") &&
               Find(loopRun, "g_main_loop_run") && Find(loopQuit, "g_main_loop_quit") &&
               Find(loopUnref, "g_main_loop_unref") && Find(timeout, "g_timeout_add_seconds") &&
               Find(removeSource, "g_source_remove");
    }
};

LibNotify& Lib() {
    static LibNotify lib;
    return lib;
}

// The notification shown last with an action, until the wait for its click ends.
struct Waiting {
    void* notification = nullptr;
    void* loop = nullptr;
    bool clicked = false;
    bool timedOut = false;
};
Waiting g_waiting;

void OnAction(void*, char*, void*) {
    g_waiting.clicked = true;
    if (g_waiting.loop) Lib().loopQuit(g_waiting.loop);
}
// Leaves `clicked` alone, so a dismissal ends the wait as not clicked, while a close that follows
// a click does not undo it.
void OnClosed(void*, void*) {
    if (g_waiting.loop) Lib().loopQuit(g_waiting.loop);
}
int OnTimeout(void*) {
    g_waiting.timedOut = true;
    if (g_waiting.loop) Lib().loopQuit(g_waiting.loop);
    // Zero tells GLib to remove the timer.
    return 0;
}

}  // namespace

namespace {
std::string& ApplicationName() {
    static std::string name = "engine";
    return name;
}
}  // namespace

// The name is read when libnotify is initialised, so a call after the first successful start has
// no effect.
void SetDesktopNotificationApplication(std::string name) {
    ApplicationName() = std::move(name);
}

bool ShowDesktopNotification(const DesktopNotification& notification, std::string& why) {
    // Without a session bus GLib would try to start one of its own; a desktop always has one.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) {
        why = "no session bus";
        return false;
    }
    LibNotify& lib = Lib();
    if (!lib.Load()) {
        why = "libnotify is not installed";
        return false;
    }
    // Done once per process; a failed start is tried again at the next notification.
    if (!lib.initialised) lib.initialised = lib.init(ApplicationName().c_str()) != 0;
    if (!lib.initialised) {
        why = "libnotify could not start";
        return false;
    }
    // Serves as a probe: the question needs a running daemon to answer it. The name itself is
    // unused, but it is allocated for us and must be freed.
    char* name = nullptr;
    if (!lib.serverInfo(&name, nullptr, nullptr, nullptr)) {
        why = "no notification daemon answers";
        return false;
    }
    lib.gfree(name);
    void* n = lib.create(notification.title.c_str(), notification.text.c_str(),
                         notification.icon.c_str());
    if (!n) {
        why = "libnotify could not make the notification";
        return false;
    }
    if (!notification.desktopEntry.empty())
        lib.setHintString(n, "desktop-entry", notification.desktopEntry.c_str());
    if (!notification.openLabel.empty()) {
        // "default" is the action that desktops invoke when the notification itself is clicked,
        // not a separate button.
        lib.addAction(n, "default", notification.openLabel.c_str(), OnAction, nullptr, nullptr);
        lib.connect(n, "closed", reinterpret_cast<void (*)()>(OnClosed), nullptr, nullptr, 0);
    }
    bool ok = lib.show(n, nullptr) != 0;
    if (ok && !notification.openLabel.empty()) {
        // g_waiting takes over our reference to the new notification, so the one it held must be
        // released first. Only the newest can be waited for.
        if (g_waiting.notification) lib.unref(g_waiting.notification);
        g_waiting = {n, nullptr, false, false};
    } else {
        // Nobody will wait for this one, or it was never shown, so our reference ends here.
        lib.unref(n);
    }
    if (!ok) why = "the notification daemon refused it";
    return ok;
}

// True only for a click; a dismissal, a timeout or nothing to wait for gives false. Blocks the
// calling thread meanwhile.
bool WaitForDesktopNotificationClick(double seconds) {
    LibNotify& lib = Lib();
    if (!g_waiting.notification) return false;
    // A null context means GLib's default one, which the timer below is also attached to.
    g_waiting.loop = lib.loopNew(nullptr, 0);
    // Whole seconds, at least one: 0.2 waits 1 second and 2.9 waits 2.
    unsigned timer =
        lib.timeout(static_cast<unsigned>(seconds > 1 ? seconds : 1), OnTimeout, nullptr);
    lib.loopRun(g_waiting.loop);
    if (!g_waiting.timedOut) lib.removeSource(timer);  // one that fired removed itself
    lib.loopUnref(g_waiting.loop);
    lib.unref(g_waiting.notification);
    bool clicked = g_waiting.clicked;
    // Clears the released pointers, so a second wait returns at once and the next notification
    // does not release this one again.
    g_waiting = {};
    return clicked;
}

}  // namespace engine
