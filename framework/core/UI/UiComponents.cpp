/*
 * Registers the toolkit's component types with the engine's ComponentRegistry, each under a string
 * equal to its class name. No component is created here, so the function has to run before one of
 * these names is looked up.
 */
#include "framework/core/UI/UiComponents.h"

#include "engine/content/Content.h"
#include "framework/core/UI/AnimatedUiElement.h"
#include "framework/core/UI/LayoutWidgets.h"
#include "framework/core/UI/ScrollRect.h"

void RegisterUiToolkitComponents() {
    using engine::ComponentRegistry;
    // The name is a literal separate from the type: renaming the class does not change it, and
    // changing the literal breaks whatever still uses the old name. A new toolkit component needs
    // its own line here.
    ComponentRegistry::Register<AnimatedUiElement>("AnimatedUiElement");
    ComponentRegistry::Register<ToggleButton>("ToggleButton");
    ComponentRegistry::Register<ColoredUiElement>("ColoredUiElement");
    ComponentRegistry::Register<RotatingUiElement>("RotatingUiElement");
    ComponentRegistry::Register<HeartbeatAnimation>("HeartbeatAnimation");
    ComponentRegistry::Register<LightEffect>("LightEffect");
    ComponentRegistry::Register<SafeAreaUiElement>("SafeAreaUiElement");
    ComponentRegistry::Register<SafeAreaIndicator>("SafeAreaIndicator");
    ComponentRegistry::Register<RoundedImage>("RoundedImage");
    ComponentRegistry::Register<RoundedOutline>("RoundedOutline");
    ComponentRegistry::Register<ImagePpuModifier>("ImagePpuModifier");
    ComponentRegistry::Register<TiledTextureRawImage>("TiledTextureRawImage");
    ComponentRegistry::Register<FpsMeter>("FpsMeter");
    ComponentRegistry::Register<AdIcon>("AdIcon");
    ComponentRegistry::Register<Flash>("Flash");
    ComponentRegistry::Register<WaitOverlay>("WaitOverlay");
    ComponentRegistry::Register<ScrollRect>("ScrollRect");
}
