/*
 * Empty lifecycle defaults that a provider may override and still call.
 */
#include "framework/ads/AdProviderInterfaceBase.h"

void AdProviderInterfaceBase::OnCreated() {}

void AdProviderInterfaceBase::OnDestroyed() {}
