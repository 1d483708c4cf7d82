#include "game/autoplay/AutoPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/app/AppHooks.h"
#include "engine/app/Runner.h"
#include "engine/content/Content.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "engine/ui/UiInput.h"
#include "framework/common_ui/MenuLinks.h"
#include "framework/core/EventManager.h"
#include "framework/core/SceneTransitionManager.h"
#include "framework/progression/GemManager.h"
#include "game/CameraSight.h"
#include "game/GameManager.h"
#include "game/GameScreen.h"
#include "game/Level.h"
#include "game/LevelGenerator.h"
#include "game/PoliceController.h"
#include "game/UiManager.h"
#include "game/VillainController.h"

using engine::Input;
using engine::Vec2;
using engine::Vec3;
using State = GameManager::State;
using Type = PoliceController::PoliceType;

namespace {
// Frames a person looks at a fresh level before tapping it.
constexpr int LOOK_FRAMES = 10;
// Seconds a level may go on without a villain before the player gives up on it.
constexpr double NO_VILLAIN_PATIENCE = 2.0;
// Seconds of danger, for officers that are no danger while faced: looking away from a
// shooter starts his one-second gauge, a frozen follower walks again.
constexpr float FACED_SHOOTER_SECONDS = 1.2f;
constexpr float FACED_FOLLOWER_SECONDS = 1.6f;
// Shooters this far beyond their range are faced ahead of time.
constexpr float PRE_AIM_MARGIN = 2.5f;
constexpr float PRE_AIM_SECONDS = 2.0f;
constexpr float MIN_CLOSING_SPEED = 0.5f;
// Another officer must be this many seconds more urgent to turn away from the one faced,
// unless he is urgent anyway.
constexpr float SWITCH_MARGIN = 0.15f;
constexpr float URGENT_SECONDS = 0.35f;
constexpr double MIN_HOLD_SECONDS = 0.1;
constexpr float SCREEN_MARGIN = 8.0f;
constexpr int MAX_BACK_PRESSES = 5;
constexpr double BACK_PRESS_INTERVAL = 0.5;
// Real seconds after a level's end within which a shown button must lead on.
constexpr double STUCK_SECONDS = 10.0;
// Real seconds between two presses on a finished level's menu.
constexpr double PRESS_INTERVAL = 1.0;
// Seconds the villain takes to turn most of the way round: a player looks whether his aim
// holds only after that and a reaction time.
constexpr double TURN_SECONDS = 0.25;
constexpr float PI = 3.14159265358979f;

float FlatDistance(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}
}  // namespace

AutoPlayer::Settings AutoPlayer::Settings::Load() {
    Settings s;
    try {
        engine::Assets::Read("AutoPlayer", [&s](engine::FieldReader& r) {
            r.Optional("steer", s.steer);
            r.Optional("levels", s.levels);
            r.Optional("report", s.report);
            r.Optional("nextLevelDelay", s.nextLevelDelay);
            r.Optional("challenges", s.challenges);
            r.Optional("challengeEvery", s.challengeEvery);
            r.Optional("reactionTime", s.reactionTime);
            r.Optional("aimNoise", s.aimNoise);
            r.Optional("seed", s.seed);
            r.Optional("oneAtATime", s.oneAtATime);
            r.Optional("switchTime", s.switchTime);
            r.Optional("leave", s.leave);
        });
    } catch (const engine::ContentError& e) {
        engine::Log::Error(e.Line() + " (the built-in player uses its defaults)");
    }
    return s;
}

std::string AutoPlayer::LevelReport::Line() const {
    char text[256];
    std::snprintf(text, sizeof text,
                  "level-check template=%d result=%s time=%.2f closest-follower=%.2f "
                  "fullest-gauge=%.2f gems=%d closest-call=%.3f hidden=%.3f hidden-at=%.2f "
                  "curve=%s",
                  templateNumber, result.c_str(), seconds, closestFollower, fullestGauge, gems,
                  closestCall, longestHidden, longestHiddenAt, Level::CurveName(curve));
    return text;
}

AutoPlayer::AutoPlayer(Settings settings)
    : settings_(settings),
      challenges_(settings.challengeEvery),
      rngState_(static_cast<uint64_t>(static_cast<uint32_t>(settings.seed)) *
                0x9e3779b97f4a7c15ull) {
    watched_.reserve(CameraSight::WATCHED_ROOM);
}

float AutoPlayer::DrawAimError() {
    if (settings_.aimNoise <= 0) return 0;
    // splitmix64 and Box-Muller: the same draws from a seed on every build.
    auto uniform = [this] {
        uint64_t z = (rngState_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        return (static_cast<double>(z >> 11) + 0.5) / 9007199254740992.0;
    };
    const double u1 = uniform(), u2 = uniform();
    const double normal = std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * PI * u2);
    return static_cast<float>(normal) * settings_.aimNoise;
}

Vec2 AutoPlayer::DragPoint(Vec2 start, Vec3 worldDirection, Vec2 screen) {
    Vec2 d{worldDirection.x, worldDirection.z};
    const float length = d.Length();
    if (length < 1e-6f) return start;
    d = d / length;
    // As far as the screen allows: a long drag turns the villain fastest.
    float reach = 1e9f;
    auto limit = [&reach](float from, float dir, float size) {
        if (dir > 1e-6f) reach = std::min(reach, (size - SCREEN_MARGIN - from) / dir);
        if (dir < -1e-6f) reach = std::min(reach, (from - SCREEN_MARGIN) / -dir);
    };
    limit(start.x, d.x, screen.x);
    limit(start.y, d.y, screen.y);
    reach = std::max(reach, 2.0f);
    return start + d * reach;
}

void AutoPlayer::RunPhase(Phase) {
    Play();
}

void AutoPlayer::Release() {
    if (fingerDown_) Input::FingerUp(FINGER);
    fingerDown_ = false;
}

void AutoPlayer::Play() {
    if (exitCode_ >= 0) return;
    if (tapPending_) {
        Input::FingerUp(FINGER);
        tapPending_ = false;
    }
    if (WatchAd()) return;
    GameManager* game = GameManager::instance;
    if (!game) return;
    const auto* transitions = SceneTransitionManager::instance;
    const bool busy = transitions && transitions->IsTransitioning();
    switch (game->state) {
        case State::READY_TO_PLAY:
            playing_ = false;
            finished_ = false;
            Release();
            if (busy) {
                readyFrames_ = 0;
                return;
            }
            if (failedBonus_) {
                failedBonus_ = false;
                // Replaying a failed bonus level as the only way on is a dead end.
                if (MenuLinks::IsBonusLevel() && !MenuLinks::IsAnyChallengeActive()) {
                    ReportStuck("a failed bonus level leads only back to itself");
                    return;
                }
            }
            if (++readyFrames_ < LOOK_FRAMES) return;
            if (settings_.challenges && challenges_.Step()) return;
            if (DismissDialog()) return;
            readyFrames_ = 0;
            Input::FingerDown(FINGER, FreePoint());
            tapPending_ = true;
            return;
        case State::PLAYING: {
            if (finished_) {
                MaybeLeave();
                return;
            }
            if (!playing_) {
                playing_ = true;
                startTime_ = engine::Time::TimeSinceStart();
                report_ = LevelReport{};
                if (const LevelGenerator* levels = LevelGenerator::instance) {
                    report_.templateNumber = levels->loadedTemplateNumber;
                    if (levels->currentlevel) report_.curve = levels->currentlevel->curve;
                }
                target_ = nullptr;
                aimed_ = wanted_ = nullptr;
                aimedSince_ = wantedSince_ = startTime_;
                aimError_ = DrawAimError();
                noVillainSince_ = -1;
                hiddenFor_ = 0;
            }
            VillainController* villain = VillainController::Current();
            if (!villain) {
                const double now = engine::Time::TimeSinceStart();
                if (noVillainSince_ < 0) noVillainSince_ = now;
                if (now - noVillainSince_ > NO_VILLAIN_PATIENCE) Finish("broken");
                return;
            }
            Observe(*villain);
            if (settings_.steer && !villain->isDead)
                Steer(*villain);
            else
                Release();
            return;
        }
        case State::WON:
        case State::FAILED:
            Release();
            if (!finished_) Finish(game->state == State::WON ? "won" : "failed");
            MaybeLeave();
            return;
        default:
            readyFrames_ = 0;
            return;
    }
}

void AutoPlayer::ObserveSight() {
    const CameraSight* sight = CameraSight::Main();
    if (!sight) return;
    // A figure is hidden when neither his feet nor his head can be seen.
    CameraSight::Watched(watched_);
    bool hidden = false;
    for (size_t i = 0; i + 1 < watched_.size() && !hidden; i += 2)
        hidden = sight->Hidden(watched_[i]) && sight->Hidden(watched_[i + 1]);
    if (!hidden) {
        hiddenFor_ = 0;
        return;
    }
    // As long as the player looks at the screen: real time.
    hiddenFor_ += engine::Time::UnscaledDeltaTime();
    if (hiddenFor_ > report_.longestHidden) {
        report_.longestHidden = hiddenFor_;
        report_.longestHiddenAt =
            static_cast<float>(engine::Time::TimeSinceStart() - startTime_) - hiddenFor_;
    }
}

void AutoPlayer::Observe(VillainController& villain) {
    ObserveSight();
    const Vec3 p = villain.Obj()->Position();
    for (PoliceController* police : villain.polices) {
        if (!police || police->type != Type::STANDING_FOLLOWER) continue;
        const float d = Vec3::Distance(police->Obj()->Position(), p);
        if (report_.closestFollower < 0 || d < report_.closestFollower) report_.closestFollower = d;
    }
    auto closeCall = [this](float seconds) {
        seconds = std::max(seconds, 0.0f);
        if (report_.closestCall < 0 || seconds < report_.closestCall) report_.closestCall = seconds;
    };
    for (const auto& g : villain.Gauges()) {
        report_.fullestGauge = std::max(report_.fullestGauge, std::min(g.t, 1.0f));
        // A gauge fills in one second of exposure.
        closeCall(1.0f - g.t);
    }
    for (PoliceController* police : villain.dangerPolices)
        if (police && police->type == Type::STANDING_FOLLOWER)
            closeCall(
                (FlatDistance(police->Obj()->Position(), p) - PoliceController::STRIKE_DISTANCE) /
                PoliceController::SPEED);
    if (villain.IsDying()) closeCall(0);
}

PoliceController* AutoPlayer::ChooseTarget(VillainController& villain) {
    // Each officer gets the seconds left before he could kill the villain if ignored; the
    // player faces the one with the least, like a person keeping an eye on the worst.
    const Vec3 p = villain.Obj()->Position();
    Vec3 velocity;
    const auto& points = villain.PathPoints();
    if (villain.NextPointIndex() < points.size())
        velocity = (points[villain.NextPointIndex()] - p).Normalized() * VillainController::SPEED;
    PoliceController* best = nullptr;
    float bestTime = 1e9f;
    float currentTime = -1;
    auto consider = [&](PoliceController* police, float seconds) {
        if (police == target_ && (currentTime < 0 || seconds < currentTime)) currentTime = seconds;
        if (seconds < bestTime) {
            bestTime = seconds;
            best = police;
        }
    };
    // A running gauge fires when full: the one that started first is the most urgent.
    for (const auto& g : villain.Gauges()) consider(g.police, 1.0f - g.t);
    // Asked for every officer every frame: the villain's heading is made once.
    const Vec3 forward = villain.Obj()->Forward();
    for (PoliceController* police : villain.polices) {
        if (!police) continue;
        const Vec3 q = police->Obj()->Position();
        const float d = FlatDistance(q, p);
        const bool faced = VillainController::IsFacingPolice(forward, police->Obj()->Forward());
        if (police->type == Type::STANDING_FOLLOWER) {
            if (!police->IsInRange(p)) continue;
            if (faced) {
                consider(police, FACED_FOLLOWER_SECONDS);
                continue;
            }
            // He walks at 2 units a second; the villain may be walking toward him too.
            const Vec3 toward = Vec3{q.x - p.x, 0, q.z - p.z}.Normalized();
            const float closing =
                std::max(MIN_CLOSING_SPEED, PoliceController::SPEED + Vec3::Dot(velocity, toward));
            consider(police, (d - PoliceController::STRIKE_DISTANCE) / closing);
        } else if (police->IsInRange(p)) {
            if (faced) consider(police, FACED_SHOOTER_SECONDS);
        } else if (!settings_.oneAtATime && d < PoliceController::SHOOTING_RANGE + PRE_AIM_MARGIN) {
            consider(police, PRE_AIM_SECONDS +
                                 (d - PoliceController::SHOOTING_RANGE) / VillainController::SPEED);
        }
    }
    const double now = engine::Time::TimeSinceStart();
    // One at a time: the officer turned toward is kept until he is faced.
    if (settings_.oneAtATime && target_ && currentTime >= 0 && best != target_ &&
        !villain.IsFacing(*target_))
        return target_;
    // Hold the officer being faced a moment, unless another is clearly more urgent.
    if (target_ && currentTime >= 0 && best != target_ &&
        (now - targetSince_ < MIN_HOLD_SECONDS || bestTime > currentTime - SWITCH_MARGIN) &&
        bestTime > URGENT_SECONDS)
        return target_;
    if (best != target_) {
        target_ = best;
        targetSince_ = now;
    }
    return best;
}

void AutoPlayer::Steer(VillainController& villain) {
    // Touches count only once the villain is about to walk.
    if (villain.timer < VillainController::INIT_TIMER) return;
    const Vec2 screen = GameScreenSize();
    if (!fingerDown_) {
        Input::FingerDown(FINGER, FreePoint());
        fingerDown_ = true;
        return;
    }
    if (!villain.mouseDown) return;
    const Vec3 p = villain.Obj()->Position();
    Vec3 direction;
    if (PoliceController* target = Aimed(villain, ChooseTarget(villain))) {
        direction = target->Obj()->Position() - p;
    } else {
        const auto& points = villain.PathPoints();
        const size_t next = villain.NextPointIndex();
        direction = next < points.size() ? points[next] - p : villain.Obj()->Forward();
    }
    direction.y = 0;
    if (direction.SqrLength() < 1e-6f) return;
    // The aim error turns the drag about the vertical axis.
    const float error = aimError_ * PI / 180.0f;
    const float c = std::cos(error), s = std::sin(error);
    direction = Vec3{direction.x * c - direction.z * s, 0, direction.x * s + direction.z * c};
    Input::FingerMove(FINGER, DragPoint(villain.pointerStartPosition, direction, screen));
}

PoliceController* AutoPlayer::Aimed(VillainController& villain, PoliceController* wanted) {
    const double now = engine::Time::TimeSinceStart();
    if (wanted != wanted_) {
        wanted_ = wanted;
        wantedSince_ = now;
    }
    if (aimed_ != wanted_) {
        // A new aim, once the player has reacted to what he saw; from one officer to another
        // takes longer.
        const double react =
            settings_.reactionTime + (aimed_ && wanted_ ? settings_.switchTime : 0.0f);
        if (now - wantedSince_ >= react) {
            aimed_ = wanted_;
            aimedSince_ = now;
            aimError_ = DrawAimError();
        }
    } else if (aimed_ && now - aimedSince_ >= settings_.reactionTime + TURN_SECONDS &&
               std::find(villain.dangerPolices.begin(), villain.dangerPolices.end(), aimed_) !=
                   villain.dangerPolices.end()) {
        // The danger goes on: he missed, and aims again.
        aimedSince_ = now;
        aimError_ = DrawAimError();
    }
    return aimed_;
}

void AutoPlayer::Finish(const char* result) {
    finished_ = true;
    finishedAt_ = engine::Time::RealTimeSinceStartup();
    report_.result = result;
    failedBonus_ = report_.result == "failed" && MenuLinks::IsBonusLevel() &&
                   !MenuLinks::IsAnyChallengeActive();
    report_.seconds = engine::Time::TimeSinceStart() - startTime_;
    if (GemManager::instance) report_.gems = GemManager::instance->currentLevelGemsCollected;
    if (settings_.report) {
        std::printf("%s\n", report_.Line().c_str());
        std::fflush(stdout);
    }
    if (settings_.challenges)
        challenges_.OnLevelFinished(MenuLinks::IsAnyChallengeActive(), report_.result == "won");
    ++levelsDone_;
    if (!settings_.leave && settings_.levels > 0 && levelsDone_ >= settings_.levels) exitCode_ = 0;
}

// ---- what the menus ask of the player

Vec2 AutoPlayer::FreePoint() {
    // Where a finger lands without pressing a button or a dialog: the middle of the screen
    // unless something there takes presses.
    const Vec2 size = GameScreenSize();
    const Vec2 candidates[] = {{0.5f, 0.5f},  {0.5f, 0.35f}, {0.5f, 0.65f}, {0.25f, 0.5f},
                               {0.75f, 0.5f}, {0.5f, 0.2f},  {0.5f, 0.8f}};
    for (Vec2 c : candidates) {
        const Vec2 p{c.x * size.x, c.y * size.y};
        if (!engine::UiInput::PressTargetAt(p)) return p;
    }
    return size * 0.5f;
}

bool AutoPlayer::DismissDialog() {
    // A dialog over a ready level (an offer, a message) keeps the tap from starting it; the
    // back button closes it, as a player would.
    if (!UiManager::instance || UiManager::instance->CanStartGame()) {
        backPresses_ = 0;
        return false;
    }
    // Its own buttons first: not every dialog answers the back button.
    if (Press(UiManager::PathToCloseDialog())) return true;
    const double now = engine::Time::RealTimeSinceStartup();
    if (backPresses_ >= MAX_BACK_PRESSES || now - lastBackPress_ < BACK_PRESS_INTERVAL) return true;
    lastBackPress_ = now;
    ++backPresses_;
    Input::KeyDown(engine::Key::Escape);
    Input::KeyUp(engine::Key::Escape);
    return true;
}

bool AutoPlayer::WatchAd() {
    if (!UiManager::IsAdShown()) return false;
    // An ad covers everything: a player looks at it until its close button may be pressed (a
    // rewarded ad's once its countdown has run out) and then presses it. The time under the
    // ad is not the finished level's.
    Release();
    challenges_.Release();
    const double now = engine::Time::RealTimeSinceStartup();
    if (finishedAt_ >= 0) finishedAt_ += now - std::max(lastAdFrame_, finishedAt_);
    lastAdFrame_ = now;
    if (now - lastPress_ >= PRESS_INTERVAL && Press(UiManager::PathToCloseAd())) lastPress_ = now;
    return true;
}

void AutoPlayer::MaybeLeave() {
    if (exitCode_ >= 0 || finishedAt_ < 0) return;
    // A press led on only once the scene is on its way to the next level.
    const auto* transitions = SceneTransitionManager::instance;
    if (transitions && transitions->IsTransitioning()) {
        finishedAt_ = -1;
        if (settings_.levels > 0 && levelsDone_ >= settings_.levels) exitCode_ = 0;
        return;
    }
    const double now = engine::Time::RealTimeSinceStartup();
    const double since = now - finishedAt_;
    if (since >= STUCK_SECONDS) {
        ReportStuck();
        return;
    }
    if (since < settings_.nextLevelDelay || now - lastPress_ < PRESS_INTERVAL) return;
    // A dialog over the menu is closed first; the menu is looked at again next frame. Only a
    // button the menu shows leads on, as for a person: the win menu's reward or next button,
    // the fail menu's decline, the bonus win menu's no-thanks.
    if (Press(UiManager::PathToCloseDialog()) || Press(UiManager::PathToLeaveLevel()))
        lastPress_ = now;
}

void AutoPlayer::ReportStuck(const std::string& why) {
    // Nothing a player could press leads on: say so instead of working around the game.
    const GameManager* game = GameManager::instance;
    std::printf("stuck: Level%d %s %s%s%s\n", report_.templateNumber,
                game ? GameManager::StateName(game->state) : "NONE",
                UiManager::ShownScreens().c_str(), why.empty() ? "" : ": ", why.c_str());
    std::fflush(stdout);
    exitCode_ = 1;
}

bool AutoPlayer::Press(const std::string& uiPath) {
    return !uiPath.empty() && engine::AppHooks::click && engine::AppHooks::click(uiPath).empty();
}

void InstallAutoPlayer(engine::Runner& runner) {
    static std::unique_ptr<AutoPlayer> player;
    if (!player) {
        player = std::make_unique<AutoPlayer>(AutoPlayer::Settings::Load());
        engine::World::Get().AddSystem(engine::FrameSystem::Phase::EndOfFrame, player.get());
    }
    runner.SetFrameCheck([] { return player->ExitCode(); });
}
