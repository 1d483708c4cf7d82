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

struct LibNotify {
    void* handle = nullptr;
    InitFn init = nullptr;
    ServerInfoFn serverInfo = nullptr;
    NewFn create = nullptr;
    ShowFn show = nullptr;
    UnrefFn unref = nullptr;
    FreeFn gfree = nullptr;
    bool initialised = false;

    bool Load() {
        if (handle) return true;
        handle = dlopen("libnotify.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return false;
        init = reinterpret_cast<InitFn>(dlsym(handle, "notify_init"));
        serverInfo = reinterpret_cast<ServerInfoFn>(dlsym(handle, "notify_get_server_info"));
        create = reinterpret_cast<NewFn>(dlsym(handle, "notify_notification_new"));
        show = reinterpret_cast<ShowFn>(dlsym(handle, "notify_notification_show"));
        unref = reinterpret_cast<UnrefFn>(dlsym(handle, "g_object_unref"));
        gfree = reinterpret_cast<FreeFn>(dlsym(handle, "g_free"));
        return init && serverInfo && create && show && unref && gfree;
    }
};

}  // namespace

namespace {
std::string& ApplicationName() {
    static std::string name = "engine";
    return name;
}
}  // namespace

void SetDesktopNotificationApplication(std::string name) {
    ApplicationName() = std::move(name);
}

bool ShowDesktopNotification(const std::string& title, const std::string& text, std::string& why) {
    // Without a session bus GLib would try to start one of its own; a desktop always has one.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) {
        why = "no session bus";
        return false;
    }
    static LibNotify lib;
    if (!lib.Load()) {
        why = "libnotify is not installed";
        return false;
    }
    if (!lib.initialised) lib.initialised = lib.init(ApplicationName().c_str()) != 0;
    if (!lib.initialised) {
        why = "libnotify could not start";
        return false;
    }
    char* name = nullptr;
    if (!lib.serverInfo(&name, nullptr, nullptr, nullptr)) {
        why = "no notification daemon answers";
        return false;
    }
    lib.gfree(name);
    void* n = lib.create(title.c_str(), text.c_str(), "dialog-information");
    if (!n) {
        why = "libnotify could not make the notification";
        return false;
    }
    bool ok = lib.show(n, nullptr) != 0;
    lib.unref(n);
    if (!ok) why = "the notification daemon refused it";
    return ok;
}

}  // namespace engine
