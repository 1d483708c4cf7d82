/*
 * Empty lifecycle defaults, so a subclass must supply only the zone registration.
 */
#include "framework/ads/AdManagerExtensionsBase.h"

void AdManagerExtensionsBase::OnCreated() {}

void AdManagerExtensionsBase::OnDestroyed() {}
