#include "framework/ads/AdManagerExtensionsBase.h"

#include "framework/core/Singleton.h"

void AdManagerExtensionsBase::OnCreated() {
    Singleton::SetInstance(this, instance);
}

void AdManagerExtensionsBase::OnDestroyed() {
    if (instance == this) instance = nullptr;
}
