/*
 * Turns script text into a list of timed actions and plays them into the frame loop. ParseScript
 * checks the syntax, the key names and the host functions an action needs, so a bad line is
 * reported with its file and line number before anything runs. ScriptPlayer then walks the list
 * once, running in each frame the actions whose time has come and passing them to Input, Platform
 * or the host. A failed action or a quit stops all later actions for good.
 */
#include "engine/app/Script.h"

#include "engine/content/JsonParse.h"

#include <cmath>
#include <sstream>

#include "engine/core/OutsideInput.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/services/Platform.h"
#include "engine/time/Time.h"

namespace engine {

namespace {
// Values in the reasons are cut by Quote already; the whole reason only has its control
// characters escaped, and a generous cap in case a host's answer is long.
constexpr size_t WHOLE_LINE_BYTES = 4 * MAX_ECHOED_BYTES;
// Screen pixels may lie off the screen, but not absurdly far.
constexpr float MAX_COORDINATE = 1e6f;
// Bounds the number written on one line, not the sum that + steps build up. The parse error spells
// this limit out as 1000000000, so the two must change together.
constexpr float MAX_SCRIPT_SECONDS = 1e9f;
bool ToFloat(const std::string& s, float& out) {
    return ReadNumber(s, -MAX_COORDINATE, MAX_COORDINATE, out);
}
bool ToInt(const std::string& s, int& out) {
    return ReadNumber(s, 0, 1000, out);
}
// Takes what is left of the line with its inner spaces, so a console line or UI path may hold
// several words. Leading blanks go, trailing ones stay; a blank rest comes back empty, which the
// callers reject.
std::string Rest(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    auto b = rest.find_first_not_of(" \t");
    return b == std::string::npos ? "" : rest.substr(b);
}
}  // namespace

// On failure `out` still holds the actions of the lines before the bad one, so use it only after
// true.
bool ParseScript(const std::string& text, const std::string& file, const ScriptHost& host,
                 std::vector<ScriptAction>& out, std::string& error) {
    std::istringstream lines(text);
    std::string raw;
    int lineNo = 0;
    double previous = 0;
    out.clear();
    while (std::getline(lines, raw)) {
        ++lineNo;
        // Cuts the line wherever # stands, even inside a console line or a UI path; a line left
        // blank still counts in lineNo.
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.resize(hash);
        std::istringstream in(raw);
        std::string at;
        if (!(in >> at)) continue;
        auto fail = [&](const std::string& why) {
            error = file + ":" + std::to_string(lineNo) + ": " + Excerpt(why, WHOLE_LINE_BYTES);
            return false;
        };
        ScriptAction a;
        a.line = lineNo;
        float t = 0;
        bool relative = at[0] == '+';
        if (!ReadNumber(relative ? at.substr(1) : at, 0.0f, MAX_SCRIPT_SECONDS, t))
            return fail(
                "expected a time in seconds or +SECONDS (a decimal number from 0 to "
                "1000000000), got " +
                Quote(at));
        // With `2 tap 5 5` followed by `+0.5 quit`, the second action gets 2 + 0.5 = 2.5. A + on
        // the first action counts from 0.
        a.at = relative ? previous + t : t;
        // The slack lets times that differ only by rounding pass; equal times are allowed and keep
        // their script order.
        if (a.at + 1e-9 < previous) return fail("time goes backwards (" + at + ")");
        previous = a.at;
        std::string action;
        if (!(in >> action)) return fail("expected an action after the time");
        std::vector<std::string> args;
        auto needXY = [&](std::istringstream& s) {
            std::string xs, ys;
            if (!(s >> xs >> ys) || !ToFloat(xs, a.x) || !ToFloat(ys, a.y)) return false;
            return true;
        };
        // A missing finger leaves a.finger at 0; one that is present must parse.
        auto optFinger = [&](std::istringstream& s) {
            std::string f;
            if (s >> f) return ToInt(f, a.finger);
            return true;
        };
        auto noMore = [&](std::istringstream& s) {
            std::string extra;
            return !(s >> extra);
        };
        if (action == "touch") {
            std::string phase;
            in >> phase;
            if (phase == "down" || phase == "move") {
                a.kind =
                    phase == "down" ? ScriptAction::Kind::TouchDown : ScriptAction::Kind::TouchMove;
                if (!needXY(in)) return fail("touch " + phase + " expects X Y [FINGER]");
                if (!optFinger(in) || !noMore(in))
                    return fail("touch " + phase + " expects X Y [FINGER]");
            } else if (phase == "up") {
                a.kind = ScriptAction::Kind::TouchUp;
                if (!optFinger(in) || !noMore(in)) return fail("touch up expects [FINGER]");
            } else {
                return fail("touch expects down, move or up");
            }
        } else if (action == "tap") {
            a.kind = ScriptAction::Kind::Tap;
            if (!needXY(in) || !noMore(in)) return fail("tap expects X Y");
        } else if (action == "key") {
            a.kind = ScriptAction::Kind::Key;
            std::string k;
            if (!(in >> k) || !noMore(in))
                return fail("key expects one key name, e.g. R or shift+G");
            // rfind at position 0 matches only a prefix: `shift+G` sets shift and leaves `G`. The
            // name is checked here, since Run hands KeyFromName's answer to Input without a test.
            if (k.rfind("shift+", 0) == 0) {
                a.shift = true;
                k = k.substr(6);
            }
            if (KeyFromName(k) == Key::None) return fail("unknown key " + Quote(k));
            a.text = k;
        } else if (action == "console") {
            a.kind = ScriptAction::Kind::Console;
            a.text = Rest(in);
            if (a.text.empty()) return fail("console expects a command line");
            // Run calls the host's functions without testing them, and calling an empty
            // std::function throws, so a gap is caught here. The player must get the same host.
            if (!host.console) return fail("console: not available yet");
        } else if (action == "click") {
            a.kind = ScriptAction::Kind::Click;
            a.text = Rest(in);
            if (a.text.empty()) return fail("click expects a UI object path");
            if (!host.click) return fail("click: not available yet");
        } else if (action == "dump-ui") {
            a.kind = ScriptAction::Kind::DumpUi;
            if (!noMore(in)) return fail("dump-ui takes no arguments");
            if (!host.dumpUi) return fail("dump-ui: not available yet");
        } else if (action == "pause" || action == "resume" || action == "screenshot" ||
                   action == "quit") {
            a.kind = action == "pause"    ? ScriptAction::Kind::Pause
                     : action == "resume" ? ScriptAction::Kind::Resume
                     : action == "quit"   ? ScriptAction::Kind::Quit
                                          : ScriptAction::Kind::Screenshot;
            if (!noMore(in)) return fail(action + " takes no arguments");
            if (a.kind == ScriptAction::Kind::Screenshot && !host.screenshot)
                return fail("screenshot: not available yet");
        } else {
            return fail("unknown action " + Quote(action));
        }
        out.push_back(std::move(a));
    }
    return true;
}

ScriptPlayer::ScriptPlayer(std::vector<ScriptAction> actions, ScriptHost host, std::string file)
    : actions_(std::move(actions)), host_(std::move(host)), file_(std::move(file)) {
    releaseNextFrame_.reserve(8);
}

// Taps pressed in the last frame are lifted first, so a tap lasts one frame and finger 0 is up
// before the next tap presses it. After a long frame several due actions run together, in script
// order. The index moves on before Run starts, so no action runs twice.
void ScriptPlayer::RunPhase(Phase) {
    for (int f : releaseNextFrame_) Input::FingerUp(f);
    releaseNextFrame_.clear();
    double now = Time::RealTimeSinceStartup();
    while (next_ < actions_.size() && actions_[next_].at <= now + 1e-6 && !quit_ && error_.empty())
        Run(actions_[next_++]);
}

void ScriptPlayer::Run(const ScriptAction& a) {
    using K = ScriptAction::Kind;
    // Only records the reason; the loop in RunPhase then stops, and Runner::Frame prints it after
    // the frame and ends the run with code 2.
    auto fail = [&](const std::string& why) {
        error_ = file_ + ":" + std::to_string(a.line) + ": " + Excerpt(why, WHOLE_LINE_BYTES);
    };
    switch (a.kind) {
        case K::TouchDown:
            Input::FingerDown(a.finger, {a.x, a.y});
            break;
        case K::TouchMove:
            Input::FingerMove(a.finger, {a.x, a.y});
            break;
        case K::TouchUp:
            Input::FingerUp(a.finger);
            break;
        case K::Tap:
            Input::FingerDown(0, {a.x, a.y});
            releaseNextFrame_.push_back(0);
            break;
        case K::Key: {
            Key k = KeyFromName(a.text);
            if (a.shift) Input::KeyDown(Key::LeftShift);
            Input::KeyDown(k);
            // Released at once: the press is latched for this frame.
            Input::KeyUp(k);
            if (a.shift) {
                // Shift stays held through this frame's shortcut check.
                World::Get().Post([] { Input::KeyUp(Key::LeftShift); });
            }
            break;
        }
        case K::Console:
            host_.console(a.text);
            break;
        case K::Click:
            if (auto err = host_.click(a.text); !err.empty())
                fail("click " + Excerpt(a.text) + ": " + err);
            break;
        case K::DumpUi:
            host_.dumpUi();
            break;
        case K::Screenshot:
            if (auto err = host_.screenshot(); !err.empty()) fail("screenshot: " + err);
            break;
        case K::Pause:
            Platform::Get().NotifyPause(true);
            break;
        case K::Resume:
            Platform::Get().NotifyPause(false);
            break;
        // Later actions due in this frame are dropped; Runner::Frame still presents the frame
        // before it returns false.
        case K::Quit:
            quit_ = true;
            break;
    }
}

}  // namespace engine
