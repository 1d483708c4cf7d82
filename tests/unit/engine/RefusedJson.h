#pragma once

#include <string>
#include <vector>

namespace jsontest {

// Texts the JSON library refuses; every quicker reader of ours must refuse them too.
inline const std::vector<std::string>& RefusedJson() {
    static const std::vector<std::string> texts = {
        "",
        " ",
        "{",
        "[1,]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{1:2}",
        "[1 2]",
        "{} {}",
        "[]]",
        "01",
        "-01",
        "1.",
        ".5",
        "-",
        "1e",
        "1e+",
        "+1",
        "tru",
        "nul",
        "True",
        "nullx",
        "'a'",
        "\"open",
        "\"tab\there\"",
        std::string("\"nul\0\"", 6),
        "\"\\x\"",
        "\"\\",
        "\"\\u12G4\"",
        "\"\\uDC00\"",           // a low half alone
        "\"\\uD800\"",           // a high half alone
        "\"\\uD800\\u0041\"",    // a high half before something else
        "\"\xC0\xAF\"",          // an overlong slash
        "\"\xE0\x80\xAF\"",      // overlong in three bytes
        "\"\xED\xA0\x80\"",      // a surrogate in UTF-8
        "\"\xF4\x90\x80\x80\"",  // past U+10FFFF
        "\"\xC3\"",              // cut short
        "\"\xE2\x82\"",          // cut short in three bytes
        "\"\x80\"",              // a continuation alone
        "\"\xFF\"",
        "[1]\x0B",
        "\xC2\xA0[]",
    };
    return texts;
}

}  // namespace jsontest
