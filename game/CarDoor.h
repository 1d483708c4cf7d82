#pragma once

#include "engine/core/Component.h"

// The getaway car's door; it turns about its local z axis.
class CarDoor : public engine::Component {
public:
    static constexpr float OPEN_ANGLE = -60.0f;
    static constexpr float DURATION = 0.5f;
    void Open();
    void Close();

private:
    void TurnTo(float zDegrees);
};
