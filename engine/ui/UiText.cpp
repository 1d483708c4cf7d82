/*
 * Separates link markup from shown words, measures and wraps text, and maps a point in the label
 * to a character and then to a link. Parse yields both the shown text and the link ranges, so an
 * index from CharacterAt can be compared with those ranges directly. These indices count bytes of
 * the shown text, not glyphs. Widths go through Measure, which prefers the installed hook to its
 * own estimate.
 */
#include "engine/ui/UiText.h"

#include "engine/content/Content.h"

namespace engine {

namespace {
constexpr std::string_view LINK_OPEN = "<link=\"";
constexpr std::string_view LINK_CLOSE = "</link>";

// Walks the markup once: shown text plus link ranges. Unclosed or malformed tags are shown
// as they are written.
void Parse(const std::string& src, std::string* shown, std::vector<Text::Link>* links) {
    // With the word "here" linked in a shown text of "Go here!", the link's range is 3 up to but
    // not including 7.
    std::string out;
    std::vector<Text::Link> found;
    size_t i = 0;
    // Points into `found`, and stays valid because nothing is pushed while a link is open; an
    // opening tag inside a link is therefore kept as plain text.
    Text::Link* open = nullptr;
    while (i < src.size()) {
        if (!open && src.compare(i, LINK_OPEN.size(), LINK_OPEN) == 0) {
            size_t q = src.find("\">", i + LINK_OPEN.size());
            if (q != std::string::npos) {
                found.push_back({src.substr(i + LINK_OPEN.size(), q - i - LINK_OPEN.size()),
                                 out.size(), out.size()});
                open = &found.back();
                i = q + 2;
                continue;
            }
        }
        if (open && src.compare(i, LINK_CLOSE.size(), LINK_CLOSE) == 0) {
            open->end = out.size();
            open = nullptr;
            i += LINK_CLOSE.size();
            continue;
        }
        out += src[i++];
    }
    // A link without a closing tag runs to the end of the shown text.
    if (open) open->end = out.size();
    if (shown) *shown = std::move(out);
    if (links) *links = std::move(found);
}
}  // namespace

void Text::Read(FieldReader& r) {
    r.Optional("text", text);
    r.Optional("font", font);
    r.Optional("fontSize", fontSize);
    r.Optional("color", color);
    r.OptionalEnum("alignment", alignment,
                   {{"UpperLeft", TextAlign::UpperLeft},
                    {"UpperCenter", TextAlign::UpperCenter},
                    {"UpperRight", TextAlign::UpperRight},
                    {"MiddleLeft", TextAlign::MiddleLeft},
                    {"MiddleCenter", TextAlign::MiddleCenter},
                    {"MiddleRight", TextAlign::MiddleRight},
                    {"LowerLeft", TextAlign::LowerLeft},
                    {"LowerCenter", TextAlign::LowerCenter},
                    {"LowerRight", TextAlign::LowerRight}});
    r.Optional("lineSpacing", lineSpacing);
    r.Optional("raycastTarget", raycastTarget);
    if (fontSize <= 0) r.Fail("fontSize", "must be above 0");
}

std::string Text::ShownText() const {
    std::string s;
    ShownText(s);
    return s;
}

void Text::ShownText(std::string& out) const {
    // Text without links is shown as written: copied into the storage `out` already has.
    if (text.find(LINK_OPEN) == std::string::npos)
        out.assign(text);
    else
        Parse(text, &out, nullptr);
}

std::vector<Text::Link> Text::Links() const {
    std::vector<Text::Link> l;
    Parse(text, nullptr, &l);
    return l;
}

float Text::Measure(std::string_view run) const {
    if (measureHook) return measureHook(*this, run);
    // UTF-8 continuation bytes take no room of their own.
    size_t glyphs = 0;
    for (unsigned char c : run) glyphs += (c & 0xC0) != 0x80;
    // Three glyphs at size 36 come to 3 * 36 * 0.55 = 59.4.
    return static_cast<float>(glyphs) * fontSize * 0.55f;
}

std::string Text::WrapToWidth(const std::string& t, float width) const {
    std::string out;
    size_t lineStart = 0;  // in `out`
    size_t i = 0;
    while (i < t.size()) {
        size_t end = t.find_first_of(" \n", i);
        if (end == std::string::npos) end = t.size();
        std::string word = t.substr(i, end - i);
        std::string candidate = out.substr(lineStart) + (out.size() > lineStart ? " " : "") + word;
        // The whole line is measured afresh with the word added. The first word of a line is
        // placed however wide it is, so no empty line is made ahead of it.
        if (out.size() > lineStart && Measure(candidate) > width) {
            out += '\n';
            lineStart = out.size();
        } else if (out.size() > lineStart) {
            out += ' ';
        }
        out += word;
        if (end < t.size() && t[end] == '\n') {
            out += '\n';
            // A break already in the text also starts a new line to fill.
            lineStart = out.size();
        }
        i = end + 1;
    }
    return out;
}

int Text::CharacterAt(Vec2 p, Vec2 rectSize) const {
    std::string shown = ShownText();
    std::vector<std::pair<size_t, size_t>> lines;  // begin, length
    for (size_t b = 0;;) {
        size_t e = shown.find('\n', b);
        lines.push_back({b, (e == std::string::npos ? shown.size() : e) - b});
        if (e == std::string::npos) break;
        b = e + 1;
    }
    // Relies on the order of TextAlign: upper values are 0 to 2, middle 3 to 5, lower 6 to 8, and
    // the remainder by 3 picks left, centre or right.
    int a = static_cast<int>(alignment);
    float lh = LineHeight();
    float blockH = lh * static_cast<float>(lines.size());
    float top = a <= 2 ? rectSize.y : a <= 5 ? (rectSize.y + blockH) * 0.5f : blockH;
    if (p.y > top || p.y < top - blockH) return -1;
    size_t li = static_cast<size_t>((top - p.y) / lh);
    // A point exactly on the bottom edge divides to one past the last line.
    if (li >= lines.size()) li = lines.size() - 1;
    auto [begin, len] = lines[li];
    std::string_view line(shown.data() + begin, len);
    float w = Measure(line);
    int col = a % 3;
    float left = col == 0 ? 0 : col == 1 ? (rectSize.x - w) * 0.5f : rectSize.x - w;
    if (p.x < left || p.x > left + w) return -1;
    for (size_t i = 0; i < len; ++i) {
        // Prefixes are measured whole, so a hook that spaces letters by their neighbours still
        // gives edges that agree with the line's width.
        float right = left + Measure(line.substr(0, i + 1));
        if (p.x <= right) return static_cast<int>(begin + i);
    }
    return static_cast<int>(begin + len - 1);
}

std::string Text::LinkAt(Vec2 point, Vec2 rectSize) const {
    int c = CharacterAt(point, rectSize);
    if (c < 0) return "";
    // An empty link has begin equal to end and cannot match.
    for (auto& l : Links())
        if (static_cast<size_t>(c) >= l.begin && static_cast<size_t>(c) < l.end) return l.id;
    return "";
}

}  // namespace engine
