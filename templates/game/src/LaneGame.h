#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "framework/core/Events.h"
#include "framework/core/SingleInstance.h"

// The root of a level template: how long its track is and what winning it pays. Its
// children "Runner", "Crates" (obstacles) and "Gems" are placed in lanes by their x.
class Course : public engine::Component {
public:
    void Read(engine::FieldReader& r) override;
    float length = 60;
    int32_t reward = 10;
};

// The game: a runner goes down a track of lanes on its own; each tap moves it one lane to
// the side of the screen that was tapped. A crate in its lane ends the try, a gem in its
// lane is picked up, the end of the track wins. Keeps the state of the level's cycle,
// builds "Levels/Level<N>" on LoadLevel and moves the camera with the runner.
class LaneGame : public SingleInstance<LaneGame> {
public:
    enum class State { NONE, LOADING, READY_TO_PLAY, PLAYING, WON, FAILED };
    static const char* StateName(State s);
    // The lane whose centre is nearest to x.
    int LaneAt(float x) const;
    float LaneX(int lane) const {
        return (static_cast<float>(lane) - (lanes - 1) / 2.0f) * laneWidth;
    }

    void Read(engine::FieldReader& r) override;
    void OnFirstRun() override;
    void OnFrame() override;

    State state = State::NONE;
    int lane = 1;
    float runnerZ = 0;
    // Set in the scene: the track's lanes, the runner's speed and the camera that follows it.
    int lanes = 3;
    float laneWidth = 2.0f;
    float speed = 8.0f;
    engine::Ref<engine::SceneObject> camera;
    engine::Ref<engine::SceneObject> level, runner, hitCrate;
    engine::Ref<Course> course;

private:
    void SetState(State s);
    void CheckTemplates();
    void Build(const Events::Progression::LoadLevel& e);
    void Run(float dt);
    void Tap(float x);
    void Follow();
};

void RegisterLaneGameComponents();
