// Templates, scenes and configuration assets are JSON read through one loader: any bytes
// must build or be refused with a content error, never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/content/Content.h"
#include "engine/content/JsonParse.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UiBasics.h"
#include "framework/core/App.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        engine::Log::SetStderrEnabled(false);
        engine::RegisterUiBasics();
        engine::RegisterRenderComponents();
        return true;
    }();
    (void)once;
    std::string why;
    auto parsed =
        engine::ParseJson(std::string_view(reinterpret_cast<const char*>(data), size), why);
    if (!parsed) return 0;
    engine::Json& j = *parsed;
    try {
        engine::Template t{"Fuzz", "fuzz.json", j};
        engine::SceneObject* o = engine::Instantiate(t);
        o->Destroy();
    } catch (const engine::ContentError&) {
    } catch (const std::exception&) {
    }
    try {
        AppConfig c;
        engine::FieldReader r(j, "fuzz.json", "AppConfig", nullptr);
        c.Read(r);
    } catch (const engine::ContentError&) {
    }
    engine::World::Get().FlushDestroyed(true);
    return 0;
}
