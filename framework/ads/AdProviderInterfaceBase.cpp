/*
 * Forwards a provider's reports that an ad opened or closed to AdManager, dropping them while no
 * AdManager instance exists.
 */
#include "framework/ads/AdProviderInterfaceBase.h"

void AdProviderInterfaceBase::OnCreated() {}

void AdProviderInterfaceBase::OnDestroyed() {}

void AdProviderInterfaceBase::ReportAdOpened(const std::string& zone) {
    if (AdManager::instance) AdManager::instance->OnAdOpened(zone);
}

void AdProviderInterfaceBase::ReportAdClosed(const std::string& zone) {
    if (AdManager::instance) AdManager::instance->OnAdClosed(zone);
}
