#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// Pixels that UI images show by texture name: made at run time (decoded video frames) or
// read from a content image file. The renderer uploads a texture again when its version
// changes.
struct CpuTexture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // top row first
    uint64_t version = 0;

    // Resizes only when the size changes, so refilling a same-sized texture allocates nothing.
    void Resize(int w, int h);
    void Fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void Touch() { ++version; }
};

class TextureStore {
public:
    // Made on first use; lives until Remove.
    static CpuTexture& Acquire(const std::string& name);
    // A file-backed texture is decoded here, the first time it is asked for (only drawing
    // asks, so runs that draw nothing never decode); one that cannot be decoded is logged
    // once and stays empty.
    static const CpuTexture* Find(const std::string& name);
    static void Remove(const std::string& name);
    // Names a texture whose pixels come from `file` (PNG or JPEG). A name already in the
    // store keeps its pixels.
    static void AddFile(const std::string& name, const std::filesystem::path& file);
    // Called by Find before it gives the texture, for pixels made only when something draws
    // them (a video played without a window); an empty function removes it.
    static void SetProducer(const std::string& name, std::function<void()> produce);
};

}  // namespace engine
