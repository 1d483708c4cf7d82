#include "framework/ads/AdProviderInterfaceBase.h"


void AdProviderInterfaceBase::OnCreated() {
}

void AdProviderInterfaceBase::OnDestroyed() {
    if (instance == this) instance = nullptr;
}
