/*
 * Converts clips to and from the built file format and keeps the list of folders searched for such
 * files. Decoding checks the header against the actual byte count before it allocates, so a file
 * is taken whole or refused with a reason. AudioClips walks the folders and decodes what it finds
 * there.
 */
#include "engine/audio/ClipFile.h"

#include <bit>
#include <cstring>

#include "engine/storage/DataPaths.h"

namespace engine {

namespace {
constexpr char MAGIC[4] = {'C', 'L', 'I', 'P'};
constexpr size_t HEADER = 12;

// Writes the low byte first on every machine: 44100 (0xAC44) becomes 44 AC 00 00.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
// The caller makes sure four bytes exist at `at`. Going through uint8_t matters where char is
// signed: a byte of 0x80 or more would otherwise set all the higher bits too.
uint32_t GetU32(std::string_view in, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(in[at + i])) << (8 * i);
    return v;
}
}  // namespace

std::string EncodeClip(const AudioClip& clip) {
    std::string out(MAGIC, sizeof MAGIC);
    PutU32(out, static_cast<uint32_t>(clip.sampleRate));
    PutU32(out, static_cast<uint32_t>(clip.samples.size()));
    out.reserve(HEADER + clip.samples.size() * 4);
    for (float f : clip.samples) {
        uint32_t bits;
        // Copies the bit pattern, not the number, so decoding gives back exactly the same sample.
        std::memcpy(&bits, &f, 4);
        PutU32(out, bits);
    }
    return out;
}

ClipPtr DecodeClip(std::string_view bytes, const std::string& name, std::string* error) {
    auto fail = [error](const char* why) -> ClipPtr {
        if (error) *error = why;
        return nullptr;
    };
    if (bytes.size() < HEADER || std::memcmp(bytes.data(), MAGIC, sizeof MAGIC) != 0)
        return fail("not a clip file");
    const uint32_t rate = GetU32(bytes, 4), count = GetU32(bytes, 8);
    if (rate < 8000 || rate > 192000) return fail("sample rate out of range");
    // Tested before the resize, so a bad count cannot ask for a huge allocation.
    if (count > MAX_CLIP_SAMPLES) return fail("longer than ten minutes");
    // The size must match exactly: 3 samples need 12 + 12 = 24 bytes.
    if (bytes.size() != HEADER + size_t{count} * 4) return fail("cut or padded");
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->sampleRate = static_cast<int>(rate);
    clip->samples.resize(count);
    if constexpr (std::endian::native == std::endian::little) {
        // The file's byte order: the samples are copied as they lie (a start reads megabytes).
        std::memcpy(clip->samples.data(), bytes.data() + HEADER, size_t{count} * 4);
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t bits = GetU32(bytes, HEADER + size_t{i} * 4);
            std::memcpy(&clip->samples[i], &bits, 4);
        }
    }
    return clip;
}

namespace {
std::vector<std::filesystem::path>& AddedFolders() {
    static std::vector<std::filesystem::path> folders;
    return folders;
}
}  // namespace

std::vector<std::filesystem::path> BuiltClipFolders() {
    // The content folder comes first, so its copy of a clip wins over one in an added folder.
    std::vector<std::filesystem::path> folders{DataPaths::Content() / "Sounds"};
    folders.insert(folders.end(), AddedFolders().begin(), AddedFolders().end());
    return folders;
}

void AddBuiltClipFolder(std::filesystem::path folder) {
    AddedFolders().push_back(std::move(folder));
}

}  // namespace engine
