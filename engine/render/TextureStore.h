#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Pixels made at run time (decoded video frames) that a RawImage shows by `texture` name.
// The renderer uploads a texture again when its version changes.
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
    static const CpuTexture* Find(const std::string& name);
    static void Remove(const std::string& name);
};

}  // namespace engine
