#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace engine {

// Where one member of the outermost object sits in the text: its key as written (escapes
// not decoded) and the bytes of its value.
struct JsonMember {
    std::string_view key;
    size_t begin = 0, end = 0;
};

// A strict pass over JSON text (RFC 8259, UTF-8 checked) that builds nothing: true when the
// text is one well-formed value nested at most `maxDepth` deep. Cheaper than a parse by far,
// so a file can be checked whole without building its tree. When `rootMembers` is given
// and the value is an object, it receives where each member sits. It may refuse what the
// parser takes (a byte-order mark, say); callers parse for the reason when it says no.
bool ScanJson(std::string_view text, int maxDepth, std::vector<JsonMember>* rootMembers = nullptr);

}  // namespace engine
