#pragma once

#include "engine/core/Component.h"

// Lets the game register its own rewarded zones while AdManager starts.
class AdManagerExtensionsBase : public engine::Component {
public:
    static inline AdManagerExtensionsBase* instance = nullptr;

    void OnCreated() override;
    void OnDestroyed() override;
    virtual void RegisterAdZones() = 0;
};
