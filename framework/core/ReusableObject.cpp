/*
 * Makes the component known to the engine's registry under its content name.
 */
#include "framework/core/ReusableObject.h"

void ReusableObject::Register() {
    engine::ComponentRegistry::Register<ReusableObject>("ReusableObject");
}
