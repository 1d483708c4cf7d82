#include "engine/render/TextureStore.h"

#include <algorithm>
#include <map>
#include <memory>

namespace engine {

namespace {
std::map<std::string, std::unique_ptr<CpuTexture>>& Store() {
    static std::map<std::string, std::unique_ptr<CpuTexture>> store;
    return store;
}
}  // namespace

void CpuTexture::Resize(int w, int h) {
    if (w == width && h == height) return;
    width = std::max(0, w);
    height = std::max(0, h);
    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
}

void CpuTexture::Fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = a;
    }
    Touch();
}

CpuTexture& TextureStore::Acquire(const std::string& name) {
    auto& slot = Store()[name];
    if (!slot) slot = std::make_unique<CpuTexture>();
    return *slot;
}

const CpuTexture* TextureStore::Find(const std::string& name) {
    auto it = Store().find(name);
    return it == Store().end() ? nullptr : it->second.get();
}

void TextureStore::Remove(const std::string& name) {
    Store().erase(name);
}

}  // namespace engine
