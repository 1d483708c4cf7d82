#include "framework/ads/AdProviderInterfaceBase.h"

#include "framework/core/Singleton.h"

void AdProviderInterfaceBase::OnCreated() {
    Singleton::SetInstance(this, instance);
}

void AdProviderInterfaceBase::OnDestroyed() {
    if (instance == this) instance = nullptr;
}
