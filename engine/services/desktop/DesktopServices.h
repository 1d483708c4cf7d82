#pragma once

namespace engine {

// The phone services a desktop can really offer: a rumble controller for the haptics, the
// clipboard for the share sheet. Needs SDL's video started (for the clipboard).
class DesktopServices {
public:
    static void Start();
    static void Stop();
};

}  // namespace engine
