// The built-in player (--autoplay). It plays through the touch screen like a person: taps
// to start, taps the side of the screen of a free lane when a crate comes up in its own,
// and when a level ends presses the button the menu shows (or an ad's close button). When
// nothing leads on within 10 s it prints "stuck: ..." and the run ends with exit code 1.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "AutoPlayer.h"
#include "GameUi.h"
#include "LaneGame.h"
#include "engine/app/AppHooks.h"
#include "engine/app/Runner.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/time/Time.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/UiScreen.h"
#include "framework/core/SceneTransitionManager.h"
#include "framework/progression/LevelManager.h"

namespace {
constexpr int FINGER = 0;
// How far ahead (metres) a crate in the runner's lane makes it change lane.
constexpr float LOOK_AHEAD = 6.0f;
// A lane with no crate this near can be crossed now.
constexpr float CROSSING = 1.5f;
// Seconds a person reads the end of a level before pressing on, and between presses.
constexpr double READ_SECONDS = 1.5;
constexpr double STUCK_SECONDS = 10.0;
// A rewarded ad pays once watched this long.
constexpr double REWARDED_WATCH_SECONDS = 5.5;

class AutoPlayer : public engine::FrameSystem {
public:
    void RunPhase(Phase) override;
    int exitCode = -1;

private:
    void Tap(engine::Vec2 at);
    // A crate in `lane` from just behind the runner to `ahead` metres before it.
    bool Blocked(const LaneGame& game, int lane, float ahead) const;
    void Steer(const LaneGame& game);
    void Leave(LaneGame::State state);
    bool Press(const std::string& path);
    bool DismissOverlay();
    void Stuck(LaneGame::State state);
    bool fingerDown_ = false;
    double endedAt_ = -1, lastPress_ = -1, rewardedSince_ = -1, readySince_ = -1;
    int readyFrames_ = 0;
};

// The first of these buttons that is shown and takes input, as a player sees it.
std::string Pressable(std::initializer_list<const char*> paths) {
    return GameUi::instance ? GameUi::instance->FirstPressable(paths) : "";
}

void AutoPlayer::Tap(engine::Vec2 at) {
    engine::Input::FingerDown(FINGER, at);
    fingerDown_ = true;
}

bool AutoPlayer::Blocked(const LaneGame& game, int lane, float ahead) const {
    engine::SceneObject* crates = game.level ? game.level->FindOrNull("Crates") : nullptr;
    for (size_t i = 0; crates && i < crates->ChildCount(); ++i) {
        const engine::Vec3 p = crates->GetChild(i)->Position();
        const float distance = p.z - game.runnerZ;
        if (game.LaneAt(p.x) == lane && distance > -1.0f && distance < ahead) return true;
    }
    return false;
}

void AutoPlayer::Steer(const LaneGame& game) {
    if (!Blocked(game, game.lane, LOOK_AHEAD)) return;
    // Toward the nearest free lane, one lane a tap, when the next lane can be crossed now.
    int free = -1;
    for (int lane = 0; lane < game.lanes; ++lane)
        if (!Blocked(game, lane, LOOK_AHEAD) &&
            (free < 0 || std::abs(lane - game.lane) < std::abs(free - game.lane)))
            free = lane;
    if (free < 0) return;
    const int side = free < game.lane ? -1 : 1;
    if (Blocked(game, game.lane + side, CROSSING)) return;
    const float width = engine::UiScreen::Width();
    Tap({side < 0 ? width * 0.2f : width * 0.8f, engine::UiScreen::Height() * 0.45f});
}

bool AutoPlayer::Press(const std::string& path) {
    const double now = engine::Time::RealTimeSinceStartup();
    if (path.empty() || now - lastPress_ < READ_SECONDS) return false;
    if (!engine::AppHooks::click || !engine::AppHooks::click(path).empty()) return false;
    lastPress_ = now;
    return true;
}

bool AutoPlayer::DismissOverlay() {
    // An ad or a dialog over the game is closed first; a rewarded ad once it has paid.
    const double now = engine::Time::RealTimeSinceStartup();
    std::string path = Pressable({"DemoAd/Rewarded/CloseButton"});
    if (path.empty()) {
        rewardedSince_ = -1;
        path = Pressable({"DemoAd/Interstitial/CloseButton", "MessageBox/Box/OkButton",
                          "RateOffer/Box/RateButton", "RateOffer/Box/Stars/Star1"});
    } else if (rewardedSince_ < 0) {
        rewardedSince_ = now;
    }
    if (path.empty()) return false;
    if (rewardedSince_ < 0 || now - rewardedSince_ >= REWARDED_WATCH_SECONDS) Press(path);
    return true;
}

void AutoPlayer::Stuck(LaneGame::State state) {
    // Nothing a player could press leads on: say so instead of working around the game.
    std::printf("stuck: Level%d %s\n", static_cast<int>(LevelManager::CurrentCommonLevelNumber()),
                LaneGame::StateName(state));
    std::fflush(stdout);
    exitCode = 1;
}

void AutoPlayer::Leave(LaneGame::State state) {
    const double now = engine::Time::RealTimeSinceStartup();
    if (endedAt_ < 0) endedAt_ = now;
    if (now - endedAt_ > STUCK_SECONDS) return Stuck(state);
    // Only a button the menu shows leads on.
    if (now - endedAt_ >= READ_SECONDS)
        Press(Pressable({"WinMenu/RewardButton", "WinMenu/NextButton", "FailMenu/DeclineButton"}));
}

void AutoPlayer::RunPhase(Phase) {
    if (fingerDown_) {
        engine::Input::FingerUp(FINGER);
        fingerDown_ = false;
        return;
    }
    LaneGame* game = LaneGame::instance;
    const auto* transitions = SceneTransitionManager::instance;
    if (!game || exitCode >= 0 || (transitions && transitions->IsTransitioning())) return;
    if (game->state != LaneGame::State::READY_TO_PLAY) readySince_ = -1;
    if (DismissOverlay()) return;
    const engine::Vec2 middle{engine::UiScreen::Width() / 2, engine::UiScreen::Height() / 2};
    switch (game->state) {
        case LaneGame::State::READY_TO_PLAY:
            endedAt_ = -1;
            if (readySince_ < 0) readySince_ = engine::Time::RealTimeSinceStartup();
            if (engine::Time::RealTimeSinceStartup() - readySince_ > STUCK_SECONDS)
                return Stuck(game->state);
            // Once the start menu has come up, a tap in the middle of the screen starts.
            if (++readyFrames_ > 30 && !engine::UiInput::PressTargetAt(middle)) Tap(middle);
            return;
        case LaneGame::State::PLAYING:
            readyFrames_ = 0;
            endedAt_ = -1;
            Steer(*game);
            return;
        case LaneGame::State::WON:
        case LaneGame::State::FAILED:
            Leave(game->state);
            return;
        default:
            return;
    }
}
}  // namespace

GameTool AutoPlayerTool() {
    GameTool tool;
    tool.flag = "--autoplay";
    tool.group = engine::OptionGroup::Playback;
    tool.install = [](engine::Runner& runner) {
        static std::unique_ptr<AutoPlayer> player;
        if (!player) {
            player = std::make_unique<AutoPlayer>();
            engine::World::Get().AddSystem(engine::FrameSystem::Phase::EndOfFrame, player.get());
        }
        runner.SetFrameCheck([] { return player->exitCode; });
    };
    return tool;
}
