// The difficulty curve of the level templates: its rules and its chart.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include "engine/core/OutsideInput.h"
#include "engine/render/ImageCodec.h"
#include "game/autoplay/LevelChecker.h"

namespace level_check {

double Figures::Attempts() const {
    if (won <= 0) return std::numeric_limits<double>::infinity();
    return static_cast<double>(played) / won;
}

namespace {

std::string Name(const Figures& f) {
    return "Level" + std::to_string(f.templateNumber);
}

std::string Attempts(const Figures& f) {
    if (f.won <= 0) return "no win in " + std::to_string(f.played);
    char text[48];
    std::snprintf(text, sizeof text, "%.2f attempts", f.Attempts());
    return text;
}

}  // namespace

std::vector<std::string> CurveProblems(const std::vector<Figures>& figures) {
    std::vector<std::string> out;
    const int count = static_cast<int>(figures.size());
    std::vector<int> hard;
    for (int i = 0; i < count; ++i) {
        const Figures& f = figures[i];
        const int level = i + 1;
        const double attempts = f.Attempts();
        if (f.templateNumber != level) {
            out.push_back("figures for " + Name(f) + " where Level" + std::to_string(level) +
                          " was expected");
            return out;
        }
        if (attempts > MAX_ATTEMPTS) out.push_back(Name(f) + ": " + Attempts(f) + ", more than 6");
        if (level <= EASY_LEVELS) {
            if (attempts > EASY_MAX_ATTEMPTS)
                out.push_back(Name(f) + ": " + Attempts(f) + ", more than 1.3 in the first 10");
            if (f.curve != "normal")
                out.push_back(Name(f) + " is marked " + f.curve + " in the first 10");
            continue;
        }
        if (f.curve == "hard") {
            hard.push_back(level);
            if (attempts < HARD_MIN_ATTEMPTS)
                out.push_back(Name(f) + " is marked hard: " + Attempts(f) + ", fewer than 3");
        } else if (attempts >= HARD_MIN_ATTEMPTS && attempts <= MAX_ATTEMPTS) {
            out.push_back(Name(f) + ": " + Attempts(f) + " but not marked hard");
        }
        if (f.curve == "relief" && attempts > RELIEF_MAX_ATTEMPTS)
            out.push_back(Name(f) + " is marked relief: " + Attempts(f) + ", more than 1.5");
    }
    // Relief: exactly the levels just after a hard one.
    for (int i = EASY_LEVELS; i < count; ++i) {
        const int level = i + 1;
        const bool afterHard = std::any_of(hard.begin(), hard.end(), [level](int h) {
            return level > h && level <= h + RELIEF_LEVELS;
        });
        const std::string& curve = figures[i].curve;
        if (afterHard && curve != "relief")
            out.push_back(Name(figures[i]) + " follows a hard level but is marked " + curve);
        if (!afterHard && curve == "relief")
            out.push_back(Name(figures[i]) + " is marked relief but follows no hard level");
    }
    // Spacing: no stretch past the first levels without a hard one, and hard ones apart.
    int previous = EASY_LEVELS;
    for (int h : hard) {
        if (previous != EASY_LEVELS && h - previous < HARD_SPACING_MIN)
            out.push_back("Level" + std::to_string(h) + " is hard only " +
                          std::to_string(h - previous) + " levels after Level" +
                          std::to_string(previous));
        if (h - previous > HARD_SPACING_MAX)
            out.push_back("no hard level from Level" + std::to_string(previous + 1) + " to Level" +
                          std::to_string(h - 1));
        previous = h;
    }
    if (count - previous > HARD_SPACING_MAX)
        out.push_back("no hard level from Level" + std::to_string(previous + 1) + " to Level" +
                      std::to_string(count));
    return out;
}

// ---- the chart

namespace {

struct Canvas {
    engine::RgbaImage image;
    Canvas(int w, int h, uint32_t background) {
        image.width = w;
        image.height = h;
        image.pixels.resize(static_cast<size_t>(w) * h * 4);
        Fill(0, 0, w, h, background);
    }
    // Rectangle from (x, y), y down from the top.
    void Fill(int x, int y, int w, int h, uint32_t rgb) {
        for (int j = std::max(0, y); j < std::min(image.height, y + h); ++j)
            for (int i = std::max(0, x); i < std::min(image.width, x + w); ++i) {
                uint8_t* p = &image.pixels[(static_cast<size_t>(j) * image.width + i) * 4];
                p[0] = static_cast<uint8_t>(rgb >> 16);
                p[1] = static_cast<uint8_t>(rgb >> 8);
                p[2] = static_cast<uint8_t>(rgb);
                p[3] = 255;
            }
    }
    void Line(int x0, int y0, int x1, int y1, int width, uint32_t rgb) {
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int s = 0; s <= steps; ++s) {
            const int x = x0 + (steps ? (x1 - x0) * s / steps : 0);
            const int y = y0 + (steps ? (y1 - y0) * s / steps : 0);
            Fill(x - width / 2, y - width / 2, width, width, rgb);
        }
    }
    // Digits, '.', '%' and 's' in a 3x5 pixel font, each pixel `scale` wide; returns the
    // width drawn.
    int Text(int x, int y, const std::string& text, int scale, uint32_t rgb) {
        static const char* const glyphs[] = {
            "111101101101111", "010110010010111", "111001111100111", "111001111001111",
            "101101111001001", "111100111001111", "111100111101111", "111001001010010",
            "111101111101111", "111101111001111"};
        const int start = x;
        for (char c : text) {
            const char* g = nullptr;
            if (c >= '0' && c <= '9') g = glyphs[c - '0'];
            if (c == '.') g = "000000000000010";
            if (c == '%') g = "101001010100101";
            if (c == 's') g = "000011110001110";
            if (g)
                for (int k = 0; k < 15; ++k)
                    if (g[k] == '1')
                        Fill(x + (k % 3) * scale, y + (k / 3) * scale, scale, scale, rgb);
            x += 4 * scale;
        }
        return x - start;
    }
};

constexpr uint32_t BACKGROUND = 0xffffff, AXIS = 0x333333, GRID = 0xdddddd, GUIDE = 0xb0b0b0;
constexpr uint32_t BAR_NORMAL = 0x5b8bd6, BAR_HARD = 0xd9534f, BAR_RELIEF = 0x5cb85c;
constexpr uint32_t CLOSE_CALL = 0xf0a020;

}  // namespace

std::string WriteCurveChart(const std::vector<Figures>& figures,
                            const std::filesystem::path& file) {
    // Bars: the win rate (0..100 %, left scale); dots on a line: the mean closest call
    // (0..1 s, right scale); dashed guides at the win rates of 1.3, 3 and 6 attempts.
    const int n = std::max<int>(1, static_cast<int>(figures.size()));
    const int scale = 3, left = 70, right = 70, top = 30, bottom = 50, plotH = 360;
    const int slot = std::max(12, 900 / n);
    const int plotW = slot * n;
    Canvas c(left + plotW + right, top + plotH + bottom, BACKGROUND);
    auto yOf = [&](double share) {
        return top + plotH - static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * plotH));
    };
    for (int tick = 0; tick <= 4; ++tick) {
        const int y = yOf(tick / 4.0);
        c.Fill(left, y, plotW, 1, GRID);
        const std::string percent = std::to_string(tick * 25) + "%";
        c.Text(left - 8 - static_cast<int>(percent.size()) * 4 * scale, y - 7, percent, scale,
               AXIS);
        char seconds[16];
        std::snprintf(seconds, sizeof seconds, "%.2gs", tick / 4.0);
        c.Text(left + plotW + 8, y - 7, tick == 0 ? "0s" : seconds, scale, CLOSE_CALL);
    }
    for (double attempts : {EASY_MAX_ATTEMPTS, HARD_MIN_ATTEMPTS, MAX_ATTEMPTS}) {
        const int y = yOf(1.0 / attempts);
        for (int x = left; x < left + plotW; x += 12) c.Fill(x, y, 6, 2, GUIDE);
    }
    int previousX = -1, previousY = -1;
    for (int i = 0; i < static_cast<int>(figures.size()); ++i) {
        const Figures& f = figures[i];
        const double rate = f.played > 0 ? static_cast<double>(f.won) / f.played : 0;
        const uint32_t colour = f.curve == "hard"     ? BAR_HARD
                                : f.curve == "relief" ? BAR_RELIEF
                                                      : BAR_NORMAL;
        const int x = left + i * slot;
        const int y = yOf(rate);
        c.Fill(x + slot / 6, y, slot - slot / 3, top + plotH - y, colour);
        if (f.templateNumber == 1 || f.templateNumber % 5 == 0) {
            const std::string label = std::to_string(f.templateNumber);
            const int width = static_cast<int>(label.size()) * 4 * scale - scale;
            c.Text(x + slot / 2 - width / 2, top + plotH + 10, label, scale, AXIS);
        }
        if (f.closestCall >= 0) {
            const int cx = x + slot / 2, cy = yOf(f.closestCall);
            if (previousX >= 0) c.Line(previousX, previousY, cx, cy, 2, CLOSE_CALL);
            c.Fill(cx - 4, cy - 4, 9, 9, CLOSE_CALL);
            previousX = cx;
            previousY = cy;
        } else {
            previousX = -1;
        }
    }
    c.Fill(left, top, 2, plotH + 1, AXIS);
    c.Fill(left, top + plotH, plotW, 2, AXIS);
    c.Fill(left + plotW, top, 2, plotH + 1, CLOSE_CALL);
    const std::string png = engine::EncodePng(c.image);
    if (png.empty()) return "the chart could not be encoded";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    out.close();
    if (!out) return "cannot write " + engine::Quote(file.string());
    return "";
}

}  // namespace level_check
