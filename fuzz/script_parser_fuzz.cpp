// Script files come from the command line: any bytes must parse or fail with a line, and the
// bounded readers that fetch them (a regular file, standard input) keep to their limit.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/Script.h"
#include "engine/storage/BoundedRead.h"

namespace {
// The first byte sets the limit as a share of the input's length, so that both sides of it
// are reached.
void CheckReaders(const std::string& text) {
    const size_t limit = text.empty() ? 0 : static_cast<unsigned char>(text[0]) * text.size() / 255;
    static const std::string file = "/tmp/script-fuzz-" + std::to_string(getpid());
    // A full disk says nothing about the readers: the file check is skipped then.
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool written =
        fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) close(fd);
    std::string out, error;
    bool ok = written && engine::ReadRegularFile(file, limit, out, error);
    if (written && (ok != (text.size() <= limit) || (ok && out != text) || (!ok && error.empty())))
        __builtin_trap();

    int pipeFds[2];
    if (pipe(pipeFds) != 0) __builtin_trap();
    if (write(pipeFds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        __builtin_trap();
    close(pipeFds[1]);
    out.clear();
    ok = engine::ReadStream(pipeFds[0], limit, 5, out, error);
    close(pipeFds[0]);
    if (ok != (text.size() <= limit) || (ok && out != text)) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // A pipe holds 64 KiB without a reader.
    if (size <= 65536) CheckReaders(text);
    engine::ScriptHost host;
    host.console = [](const std::string&) {};
    host.click = [](const std::string&) { return std::string(); };
    std::vector<engine::ScriptAction> actions;
    std::string error;
    bool ok = engine::ParseScript(text, "fuzz", host, actions, error);
    if (!ok && error.rfind("fuzz:", 0) != 0) __builtin_trap();  // every error names the line
    return 0;
}
