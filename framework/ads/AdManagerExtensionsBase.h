#pragma once

#include "engine/core/Component.h"
#include "framework/core/SingleInstance.h"

// Lets the game register its own rewarded zones while AdManager starts.
class AdManagerExtensionsBase : public SingleInstance<AdManagerExtensionsBase> {
public:
    void OnCreated() override;
    void OnDestroyed() override;
    virtual void RegisterAdZones() = 0;
};
