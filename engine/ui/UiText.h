#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/ui/UiKinds.h"

namespace engine {

enum class TextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// A text label. `text` may hold links written <link="id">shown words</link>; the tags are
// not shown. Line breaks are '\n'.
class Text : public Component {
public:
    static constexpr uint8_t kKind = uikind::Text;
    Text() { kindTag = kKind; }
    struct Link {
        std::string id;
        size_t begin = 0, end = 0;  // character range in the shown text
    };

    void Read(FieldReader& r) override;

    std::string text;
    std::string font = "DejaVuSans-Bold";
    float fontSize = 36;
    Color color = Color::White();
    TextAlign alignment = TextAlign::MiddleCenter;
    float lineSpacing = 1;
    // Labels do not catch touches unless asked to (links, tappable words).
    bool raycastTarget = false;

    void SetText(std::string t) { text = std::move(t); }
    // The text as drawn: link tags removed.
    std::string ShownText() const;
    // The same into `out`, reusing its storage (the renderer calls it every frame).
    void ShownText(std::string& out) const;
    std::vector<Link> Links() const;

    // Advance of a run of shown characters in UI units at this label's font size. The
    // renderer installs its font metrics; the fallback assumes an even advance per glyph.
    static inline std::function<float(const Text&, std::string_view)> measureHook;
    float Measure(std::string_view run) const;
    // `t` with line breaks put at spaces so that no line is wider than `width` (UI units);
    // a single word wider than that stays whole on its own line.
    std::string WrapToWidth(const std::string& t, float width) const;
    float LineHeight() const { return fontSize * 1.2f * lineSpacing; }
    // Index of the shown character under a point of the label's rectangle (origin at the
    // rectangle's lower-left corner, in UI units), or -1.
    int CharacterAt(Vec2 point, Vec2 rectSize) const;
    // Id of the link under that point; empty when none.
    std::string LinkAt(Vec2 point, Vec2 rectSize) const;
};

}  // namespace engine
