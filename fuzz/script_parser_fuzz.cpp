// Script files come from the command line: any bytes must parse or fail with a line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    engine::ScriptHost host;
    host.console = [](const std::string&) {};
    host.click = [](const std::string&) { return std::string(); };
    std::vector<engine::ScriptAction> actions;
    std::string error;
    bool ok = engine::ParseScript(text, "fuzz", host, actions, error);
    if (!ok && error.rfind("fuzz:", 0) != 0) __builtin_trap();  // every error names the line
    return 0;
}
