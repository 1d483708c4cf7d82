/*
 * Keeps pixels by texture name in three function-local maps: decoded textures, image files waiting
 * to be decoded, and callbacks that refresh pixels on demand. AddFile only records a path; Find
 * turns it into pixels at the first request, then runs the name's producer, then looks in the
 * store. Writers call Touch after changing pixels, and the raised version is how a reader notices.
 */
#include "engine/render/TextureStore.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "engine/log/Log.h"
#include "engine/render/ImageCodec.h"

namespace engine {

namespace {
std::map<std::string, std::unique_ptr<CpuTexture>>& Store() {
    static std::map<std::string, std::unique_ptr<CpuTexture>> store;
    return store;
}
// Files not decoded yet, by texture name.
std::map<std::string, std::filesystem::path>& Pending() {
    static std::map<std::string, std::filesystem::path> pending;
    return pending;
}

std::map<std::string, std::function<void()>>& Producers() {
    static std::map<std::string, std::function<void()>> producers;
    return producers;
}

void Decode(const std::string& name, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    RgbaImage image;
    std::string why;
    // A file that did not open leaves `in` failed, so the decoder is skipped and `why` stays
    // empty. On failure nothing is acquired, so no blank entry appears under the name.
    if (!in || !DecodeImage(bytes.str(), image, &why)) {
        Log::Error("The image " + file.string() +
                   " could not be read: " + (why.empty() ? "unreadable file" : why));
        return;
    }
    CpuTexture& t = TextureStore::Acquire(name);
    t.width = image.width;
    t.height = image.height;
    t.rgba = std::move(image.pixels);
    t.Touch();
}
}  // namespace

void CpuTexture::Resize(int w, int h) {
    // An unchanged size keeps the old pixels; a new one zeroes them all. Neither raises the
    // version, so the caller must Touch after filling.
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
    if (auto p = Pending().find(name); p != Pending().end()) {
        // The path is copied because erasing the entry destroys it. Erasing before decoding also
        // means a bad file is tried only once.
        const std::filesystem::path file = p->second;
        Pending().erase(p);
        Decode(name, file);
    }
    // The producer runs on each Find of its name and before the lookup, so a texture it acquires
    // now is already returned by this call.
    if (!Producers().empty())
        if (auto p = Producers().find(name); p != Producers().end()) p->second();
    auto it = Store().find(name);
    return it == Store().end() ? nullptr : it->second.get();
}

void TextureStore::SetProducer(const std::string& name, std::function<void()> produce) {
    if (produce)
        Producers()[name] = std::move(produce);
    else
        Producers().erase(name);
}

void TextureStore::Remove(const std::string& name) {
    Store().erase(name);
    Pending().erase(name);
}

void TextureStore::AddFile(const std::string& name, const std::filesystem::path& file) {
    if (Store().count(name)) return;
    // A name already pending keeps its first path, since emplace does not overwrite.
    Pending().emplace(name, file);
}

}  // namespace engine
