#pragma once

#include <string>
#include <vector>

#include "engine/core/Services.h"
#include "engine/math/Math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;       // screen pixels, origin bottom-left, y up
    Vec2 deltaPosition;  // since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

enum class Key {
    None,
    Escape,
    Space,
    Return,
    Backspace,
    Tab,
    LeftShift,
    RightShift,
    Up,
    Down,
    Left,
    Right,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    F1,
    BackQuote,
    Count
};

// "G", "escape", "left shift"…; Key::None when unknown.
Key KeyFromName(const std::string& name);
std::string KeyName(Key key);

// This frame's touches, pointer and keys. Backends feed events; the frame loop calls
// BeginFrame once per frame before anything reads it.
class Input {
public:
    static int TouchCount() { return static_cast<int>(S().touches_.size()); }
    static const Touch& GetTouch(int i) { return S().touches_[static_cast<size_t>(i)]; }
    static const std::vector<Touch>& Touches() { return S().touches_; }

    // The primary pointer: the first finger (or the left mouse button).
    static bool PointerDown() { return S().pointerDown_; }  // went down this frame
    static bool PointerHeld() { return S().pointerHeld_; }
    static bool PointerUp() { return S().pointerUp_; }  // went up this frame
    static Vec2 PointerPosition() { return S().pointerPosition_; }

    static bool GetKeyDown(Key k) { return S().keyDown_[static_cast<int>(k)]; }
    static bool AnyKeyDown() { return S().anyKeyDown_; }  // some key went down this frame
    static bool GetKey(Key k) { return S().keyHeld_[static_cast<int>(k)]; }
    static bool ShiftHeld() { return GetKey(Key::LeftShift) || GetKey(Key::RightShift); }
    static bool BackPressed() { return GetKeyDown(Key::Escape); }

    // --- backends
    static void BeginFrame();
    static void FingerDown(int fingerId, Vec2 pos);
    static void FingerMove(int fingerId, Vec2 pos);
    static void FingerUp(int fingerId);
    static void KeyDown(Key k);
    static void KeyUp(Key k);
    static void Reset();

private:
    struct Finger {
        int id;
        Vec2 pos;
        Vec2 lastPos;
        bool began;
        bool moved;
        bool ended;
    };
    // Owned by the current World.
    struct State {
        std::vector<Finger> fingers_;
        std::vector<Touch> touches_;
        bool pointerDown_ = false, pointerHeld_ = false, pointerUp_ = false;
        Vec2 pointerPosition_;
        int primaryFinger_ = -1;
        bool keyDown_[static_cast<int>(Key::Count)] = {};
        bool keyHeld_[static_cast<int>(Key::Count)] = {};
        bool keyPressedPending_[static_cast<int>(Key::Count)] = {};
        bool anyKeyDown_ = false, anyKeyPending_ = false;
    };
    static State& S() { return WorldServices().Get<State>(); }
};

}  // namespace engine
