// share_icon SCREENSHOT.png OUT.jpg [SIZE]: cuts the square around the villain out of a
// screenshot of a level and writes it as the JPEG the share sheet attaches.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/render/ImageCodec.h"
#include "engine/storage/DataPaths.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: share_icon SCREENSHOT.png OUT.jpg [SIZE]\n");
        return 2;
    }
    int size = argc > 3 ? std::atoi(argv[3]) : 512;
    if (size < 16 || size > 2048) {
        std::fprintf(stderr, "share_icon: SIZE must be 16..2048\n");
        return 2;
    }
    std::string bytes, error;
    engine::RgbaImage in;
    if (!engine::ReadFile(argv[1], bytes, &error) || !engine::DecodeImage(bytes, in, &error)) {
        std::fprintf(stderr, "share_icon: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // The camera rests on the villain: he stands just above the middle.
    int side = std::min(in.width, in.height) * 9 / 20;
    int cx = in.width / 2, cy = in.height * 47 / 100;
    int x0 = std::clamp(cx - side / 2, 0, in.width - side);
    int y0 = std::clamp(cy - side / 2, 0, in.height - side);
    engine::RgbaImage out;
    out.width = out.height = size;
    out.pixels.assign(static_cast<size_t>(size) * size * 4, 255);
    // Box filter: every output pixel averages the source pixels it covers.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int sx0 = x0 + x * side / size, sx1 = std::max(sx0 + 1, x0 + (x + 1) * side / size);
            int sy0 = y0 + y * side / size, sy1 = std::max(sy0 + 1, y0 + (y + 1) * side / size);
            unsigned sum[3] = {0, 0, 0}, n = 0;
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx) {
                    const uint8_t* p = &in.pixels[(static_cast<size_t>(sy) * in.width + sx) * 4];
                    for (int c = 0; c < 3; ++c) sum[c] += p[c];
                    ++n;
                }
            uint8_t* q = &out.pixels[(static_cast<size_t>(y) * size + x) * 4];
            for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>(sum[c] / n);
        }
    std::string jpeg = engine::EncodeJpeg(out, 88);
    if (jpeg.empty() || !engine::WriteFileAtomic(argv[2], jpeg, &error)) {
        std::fprintf(stderr, "share_icon: %s: %s\n", argv[2],
                     error.empty() ? "cannot encode" : error.c_str());
        return 1;
    }
    return 0;
}
