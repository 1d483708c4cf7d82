#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"

// Sits on the main camera: looks at the villain while a level is ready, glides to the
// chase position when play starts and follows him, closes in at a win and then rides along
// with the getaway car, craning up over the roofs as it drives off so the car stays in the
// shot, and stops drawing the distant world under full-screen menus.
class CameraController : public engine::Component {
public:
    static constexpr engine::Vec3 CHASE_POSITION{0, 15, -12};
    static constexpr engine::Vec3 WIN_OFFSET{0, -4, 8};
    static constexpr engine::Vec3 LOOK_ABOVE{0, 1, 0};
    static constexpr float GLIDE_DURATION = 3.0f;
    static constexpr float CLOSE_IN_DURATION = 2.0f;
    static constexpr float OCCLUDED_FAR_CLIP = 1.0f;
    // A shot shakes the camera this far (world units) and this long (seconds of real time),
    // fading out.
    static constexpr float SHAKE_AMPLITUDE = 0.35f;
    static constexpr float SHAKE_SECONDS = 0.35f;
    // Where the camera ends up above the driving car (higher than any roof, over the street
    // the car drives along), the point it looks at, and how far the car drives meanwhile.
    static constexpr engine::Vec3 CRANE_OFFSET{0, 16, -6};
    static constexpr engine::Vec3 CAR_LOOK{0, 0.8f, 0};
    static constexpr float CRANE_DISTANCE = 12.0f;
    // While following, the camera backs away along its view (rising over the street) far
    // enough that the stretch of path the villain walks in the next LOOK_AHEAD_SECONDS and
    // every officer who aims or is about to aim fit inside this share of the view; it backs
    // away at up to PULL_SPEED and comes back in at RETURN_SPEED (world units a second).
    static constexpr float LOOK_AHEAD_SECONDS = 1.5f;
    static constexpr float ABOUT_TO_AIM_MARGIN = 2.5f;
    static constexpr float FRAME_SHARE = 0.8f;
    static constexpr float PULL_SPEED = 40.0f;
    static constexpr float RETURN_SPEED = 5.0f;
    static constexpr float MAX_PULL_BACK = 30.0f;

    void OnFirstRun() override;
    void OnAfterFrame() override;

    engine::Vec3 initialPosition;
    engine::Vec3 initialAngles;
    float initialFarClipPlane = 1000;
    engine::Ref<engine::SceneObject> target;
    engine::Vec3 offset;
    bool followTarget = false;
    bool initialized = false;
    // After the close-in: the camera keeps its place relative to the car as it drives off.
    engine::Ref<engine::SceneObject> car;
    engine::Vec3 rideOffset, rideLookOffset, rideStart;
    bool ridingWithCar = false;

private:
    void OnInit();
    void OnStart();
    void OnWin();
    void RideWithCar();
    void RideAlong();
    void SetFarClip(float distance);
    void Follow();
    // How far back the camera at its place must go so that what the player must see fits.
    float NeededPullBack() const;
    void Shake();
    void ApplyShake();

    float pullBack_ = 0;
    float shakeLeft_ = 0;
    float shakeClock_ = 0;
    // The offset added to the camera's position in the last frame, taken off again first.
    engine::Vec3 shakeOffset_;
};
