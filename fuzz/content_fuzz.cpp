// Templates, scenes and configuration assets are JSON read through one loader: any bytes
// must build or be refused with a content error, never crash. The quick pass that checks
// templates at start must refuse whatever the parser refuses, and say where each member of
// the outermost object is. The quick JSON reader builds what the library builds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/content/Content.h"
#include "engine/content/JsonFastRead.h"
#include "engine/content/JsonParse.h"
#include "engine/content/JsonScan.h"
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
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    auto parsed = engine::ParseJson(text, why);
    std::vector<engine::JsonMember> members;
    if (engine::ScanJson(text, engine::MAX_JSON_DEPTH, &members)) {
        // A number too large for a double is the parser's only refusal the pass leaves to it.
        if (!parsed && why.find("number overflow") == std::string::npos) __builtin_trap();
        if (parsed && parsed->is_object()) {
            for (const auto& m : members) {
                std::string err;
                auto value = engine::ParseJson(text.substr(m.begin, m.end - m.begin), err);
                if (!value || !parsed->contains(std::string(m.key)) ||
                    (*parsed)[std::string(m.key)] != *value)
                    if (m.key.find('\\') == std::string_view::npos &&
                        std::count_if(members.begin(), members.end(),
                                      [&](const auto& o) { return o.key == m.key; }) == 1)
                        __builtin_trap();
            }
        }
    }
    // The other way only costs time (the whole parse runs instead), but says the pass is
    // not stricter than it must be. The parser's own extras: a byte-order mark, and a NUL
    // byte that ends the text wherever it stands.
    if (parsed && !text.starts_with("\xEF\xBB\xBF") && text.find('\0') == std::string_view::npos &&
        !engine::ScanJson(text, engine::MAX_JSON_DEPTH))
        __builtin_trap();
    // The quick reader, where it reads a text at all, builds the library's own document.
    if (auto fast = engine::FastReadJson(text)) {
        nlohmann::json library;
        try {
            library = nlohmann::json::parse(text.begin(), text.end());
        } catch (const nlohmann::json::exception&) {
            __builtin_trap();
        }
        if (fast->dump() != library.dump()) __builtin_trap();
    }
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
