/*
 * Turns finger and key events into input state that holds still for a frame. The event calls
 * update fingers_ and the pending key flags as they arrive, and BeginFrame publishes them as
 * touches_, pointer flags and keyDown_. Events must therefore be fed before the BeginFrame that is
 * to show them. One primary finger drives the pointer.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cctype>

namespace engine {

namespace {
struct KeyNameEntry {
    Key key;
    const char* name;
};
// Names are in lower case because KeyFromName lowers its input before comparing.
const KeyNameEntry kNames[] = {
    {Key::Escape, "escape"},
    {Key::Space, "space"},
    {Key::Return, "return"},
    {Key::Backspace, "backspace"},
    {Key::Tab, "tab"},
    {Key::LeftShift, "left shift"},
    {Key::RightShift, "right shift"},
    {Key::Up, "up"},
    {Key::Down, "down"},
    {Key::Left, "left"},
    {Key::Right, "right"},
    {Key::F1, "f1"},
    {Key::BackQuote, "`"},
};
}  // namespace

Key KeyFromName(const std::string& raw) {
    std::string name = raw;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Relies on the letter keys being consecutive in Key: "C" is lowered to 'c', which gives
    // Key::A + 2. Digits work the same way from Alpha0.
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
        return static_cast<Key>(static_cast<int>(Key::A) + (name[0] - 'a'));
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
        return static_cast<Key>(static_cast<int>(Key::Alpha0) + (name[0] - '0'));
    if (name == "esc" || name == "back") return Key::Escape;
    if (name == "shift") return Key::LeftShift;
    for (auto& e : kNames)
        if (name == e.name) return e.key;
    return Key::None;
}

std::string KeyName(Key key) {
    int k = static_cast<int>(key);
    if (k >= static_cast<int>(Key::A) && k <= static_cast<int>(Key::Z))
        return std::string(1, static_cast<char>('A' + (k - static_cast<int>(Key::A))));
    if (k >= static_cast<int>(Key::Alpha0) && k <= static_cast<int>(Key::Alpha9))
        return "Alpha" + std::to_string(k - static_cast<int>(Key::Alpha0));
    for (auto& e : kNames)
        if (e.key == key) return e.name;
    return "None";
}

void Input::BeginFrame() {
    State& s = S();
    // Fingers that ended last frame are gone; this frame's events were fed before.
    s.touches_.clear();
    s.pointerDown_ = s.pointerUp_ = false;
    for (auto& f : s.fingers_) {
        Touch t;
        t.fingerId = f.id;
        t.position = f.pos;
        t.deltaPosition = f.pos - f.lastPos;
        // Began wins over Ended. A tap that starts and finishes between two frames shows as Began,
        // with pointerDown_ and pointerUp_ both set and pointerHeld_ false.
        t.phase = f.began   ? TouchPhase::Began
                  : f.ended ? TouchPhase::Ended
                  : f.moved ? TouchPhase::Moved
                            : TouchPhase::Stationary;
        s.touches_.push_back(t);
        // Only a finger that has just begun can become primary. If finger 1 is primary and lifts
        // while finger 2 rests, finger 2 does not take over the pointer.
        if (s.primaryFinger_ < 0 && f.began) s.primaryFinger_ = f.id;
        if (f.id == s.primaryFinger_) {
            s.pointerPosition_ = f.pos;
            if (f.began) s.pointerDown_ = true;
            if (f.ended) s.pointerUp_ = true;
        }
        f.lastPos = f.pos;
        f.began = f.moved = false;
    }
    s.pointerHeld_ = false;
    for (auto& f : s.fingers_)
        if (f.id == s.primaryFinger_ && !f.ended) s.pointerHeld_ = true;
    for (auto& f : s.fingers_)
        if (f.ended && f.id == s.primaryFinger_) s.primaryFinger_ = -1;
    std::erase_if(s.fingers_, [](const Finger& f) { return f.ended; });
    // Keys went down only where one was pending: most frames have nothing to copy.
    if (s.anyKeyPending_ || s.anyKeyDown_)
        for (int i = 0; i < static_cast<int>(Key::Count); ++i) {
            // Also runs in the frame after a press, when nothing is pending; that pass is what
            // clears keyDown_ again.
            s.keyDown_[i] = s.keyPressedPending_[i];
            s.keyPressedPending_[i] = false;
        }
    s.anyKeyDown_ = s.anyKeyPending_;
    s.anyKeyPending_ = false;
}

// A known id counts as a move. A new finger starts with both positions equal, so its first delta
// is zero unless it moves before BeginFrame.
void Input::FingerDown(int id, Vec2 pos) {
    State& s = S();
    for (auto& f : s.fingers_)
        if (f.id == id) {
            f.pos = pos;
            f.moved = true;
            return;
        }
    s.fingers_.push_back({id, pos, pos, true, false, false});
}

void Input::FingerMove(int id, Vec2 pos) {
    State& s = S();
    for (auto& f : s.fingers_)
        if (f.id == id && !f.ended) {
            if (!(f.pos == pos)) f.moved = true;
            f.pos = pos;
        }
}

// Only marked here; BeginFrame reports the finger once more and then erases it.
void Input::FingerUp(int id) {
    State& s = S();
    for (auto& f : s.fingers_)
        if (f.id == id) f.ended = true;
}

void Input::KeyDown(Key k) {
    State& s = S();
    if (k == Key::None) return;
    // A repeated KeyDown for a held key is not a new press.
    if (!s.keyHeld_[static_cast<int>(k)]) {
        s.keyPressedPending_[static_cast<int>(k)] = true;
        s.anyKeyPending_ = true;
    }
    s.keyHeld_[static_cast<int>(k)] = true;
}

// Leaves the pending press alone, so a key pressed and released between two frames still shows in
// keyDown_.
void Input::KeyUp(Key k) {
    State& s = S();
    s.keyHeld_[static_cast<int>(k)] = false;
}

// Fingers vanish without an Ended touch, and pointerPosition_ keeps its last value.
void Input::Reset() {
    State& s = S();
    s.fingers_.clear();
    s.touches_.clear();
    s.pointerDown_ = s.pointerHeld_ = s.pointerUp_ = false;
    s.primaryFinger_ = -1;
    for (int i = 0; i < static_cast<int>(Key::Count); ++i)
        s.keyDown_[i] = s.keyHeld_[i] = s.keyPressedPending_[i] = false;
    s.anyKeyDown_ = s.anyKeyPending_ = false;
}

}  // namespace engine
