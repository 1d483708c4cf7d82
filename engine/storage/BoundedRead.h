#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace engine {

// Readers of outside files read through here, so no file can make them use unbounded memory
// or wait without end.

// A regular file of at most `maxBytes`. False with the reason ("is a folder", "is not a
// regular file", "is N bytes, over the limit of M", the system's reason); `missing` is set
// when there is no such file. Opening never waits for a writer (a FIFO is refused).
bool ReadRegularFile(const std::filesystem::path& path, size_t maxBytes, std::string& out,
                     std::string& error, bool* missing = nullptr);

// Everything from `fd` up to its end: at most `maxBytes`, arriving within `waitSeconds`
// in all (a pipe or terminal whose writer stays silent is given up). False with the reason.
bool ReadStream(int fd, size_t maxBytes, double waitSeconds, std::string& out, std::string& error);

// "N bytes" with a readable unit for limits in messages ("1 MiB", "64 KiB", "12 bytes").
std::string ByteSizeText(size_t bytes);

}  // namespace engine
