// The difficulty curve of the level templates: its rules and the figures for its chart.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include "engine/content/JsonParse.h"
#include "engine/core/OutsideInput.h"
#include "game/autoplay/LevelChecker.h"

namespace level_check {

double Figures::Attempts() const {
    // Infinity compares above every limit, so a level without a win fails the upper-limit checks
    // with no case of its own, and it makes the mean of its band infinite too.
    if (won <= 0) return std::numeric_limits<double>::infinity();
    // The cast keeps the fraction: 12 tries with 5 wins give 2.4, where integer division would
    // give 2.
    return static_cast<double>(played) / won;
}

namespace {

std::string Name(const Figures& f) {
    return "Level" + std::to_string(f.templateNumber);
}

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// A level without a win is worded by its tries, since its attempts are infinite and would not
// print as a useful number.
std::string Attempts(const Figures& f) {
    if (f.won <= 0) return "no win in " + std::to_string(f.played);
    return Number(f.Attempts()) + " attempts";
}

// The figures must be one per template from 1, in order.
bool InOrder(const std::vector<Figures>& figures, const std::string& who,
             std::vector<std::string>& out) {
    // The checks after this one find a level by its position, as figures[level - 1], so a gap or a
    // swap would judge the wrong level. Only the first mismatch is reported, because one missing
    // entry shifts all that follow. An empty list passes.
    for (size_t i = 0; i < figures.size(); ++i)
        if (figures[i].templateNumber != static_cast<int>(i) + 1) {
            out.push_back(who + " figures for " + Name(figures[i]) + " where Level" +
                          std::to_string(i + 1) + " was expected");
            return false;
        }
    return true;
}

void FirstTimeProblems(const std::vector<Figures>& figures, std::vector<std::string>& out) {
    if (!InOrder(figures, "first-time", out)) return;
    for (const Figures& f : figures) {
        const int level = f.templateNumber;
        // The order is already checked, so all the figures after this one are for later levels
        // too.
        if (level > FIRST_TIME_LEVELS) break;
        const double limit = level <= FIRST_TIME_EASY_LEVELS ? FIRST_TIME_EASY_MAX : FIRST_TIME_MAX;
        // The limit itself passes: with 12 tries, 10 wins give 1.2 and are fine on level 5, while
        // 9 wins give 1.33, which is too many there but allowed on level 6.
        if (f.Attempts() > limit)
            out.push_back("first-time " + Name(f) + ": " + Attempts(f) + ", more than " +
                          Number(limit));
    }
}

void TypicalProblems(const std::vector<Figures>& figures, std::vector<std::string>& out) {
    if (!InOrder(figures, "typical", out)) return;
    const int count = static_cast<int>(figures.size());
    // Hard levels past the first ones, in ascending order because the loop below meets the levels
    // in order. The relief and spacing checks both read it.
    std::vector<int> hard;
    for (const Figures& f : figures) {
        const int level = f.templateNumber;
        const double attempts = f.Attempts();
        if (attempts > MAX_ATTEMPTS)
            out.push_back(Name(f) + ": " + Attempts(f) + ", more than " + Number(MAX_ATTEMPTS));
        if (level <= EASY_LEVELS) {
            if (f.curve != "normal")
                out.push_back(Name(f) + " is marked " + f.curve + " in the first " +
                              std::to_string(EASY_LEVELS));
            // The upper bound keeps a level above MAX_ATTEMPTS from being reported a second time
            // as a peak.
            if (attempts >= HARD_MIN_ATTEMPTS && attempts <= MAX_ATTEMPTS)
                out.push_back(Name(f) + ": " + Attempts(f) + ", a peak in the first " +
                              std::to_string(EASY_LEVELS));
            // A hard mark among the first levels is reported above but not collected, so it
            // neither calls for relief levels after it nor counts in the spacing.
            continue;
        }
        if (f.curve == "hard") {
            hard.push_back(level);
            if (attempts < HARD_MIN_ATTEMPTS)
                out.push_back(Name(f) + " is marked hard: " + Attempts(f) + ", fewer than " +
                              Number(HARD_MIN_ATTEMPTS));
        } else if (attempts >= HARD_MIN_ATTEMPTS && attempts <= MAX_ATTEMPTS) {
            // Relief levels come here as well, so one that takes 3 to 5 attempts gets this line
            // and the relief one below.
            out.push_back(Name(f) + ": " + Attempts(f) + " but not marked hard");
        }
        if (f.curve == "relief" && attempts > RELIEF_MAX_ATTEMPTS)
            out.push_back(Name(f) + " is marked relief: " + Attempts(f) + ", more than " +
                          Number(RELIEF_MAX_ATTEMPTS));
    }
    // Relief: exactly the levels just after a hard one.
    for (int i = EASY_LEVELS; i < count; ++i) {
        const int level = i + 1;
        // With a hard Level18, levels 19 and 20 must be marked relief and 21 must not, unless
        // another hard level comes just before it.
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
        // While previous still equals EASY_LEVELS no hard level has been seen, so the first one
        // may come as early as level 11. The collected levels all lie above EASY_LEVELS, so the
        // two cases cannot be confused.
        if (previous != EASY_LEVELS && h - previous < HARD_SPACING_MIN)
            out.push_back("Level" + std::to_string(h) + " is hard only " +
                          std::to_string(h - previous) + " levels after Level" +
                          std::to_string(previous));
        // Hard levels 18 and 28 are 10 apart and pass; 18 and 29 are reported as a gap from
        // Level19 to Level28.
        if (h - previous > HARD_SPACING_MAX)
            out.push_back("no hard level from Level" + std::to_string(previous + 1) + " to Level" +
                          std::to_string(h - 1));
        previous = h;
    }
    // The stretch after the last hard level counts too, or after the first levels when there is
    // none: up to 20 templates may have no hard level, 21 may not.
    if (count - previous > HARD_SPACING_MAX)
        out.push_back("no hard level from Level" + std::to_string(previous + 1) + " to Level" +
                      std::to_string(count));
    // The ramp: the mean of each band the templates reach in full.
    for (const Band& band : BANDS) {
        // A band reached only in part is skipped, as its mean would lack the later levels: 30
        // templates are held to the first two bands only.
        if (count < band.last) continue;
        double sum = 0;
        for (int level = band.first; level <= band.last; ++level)
            sum += figures[level - 1].Attempts();
        // Each level weighs the same, whatever its number of tries.
        const double mean = sum / (band.last - band.first + 1);
        if (!(mean >= band.low && mean <= band.high))
            out.push_back("levels " + std::to_string(band.first) + "-" + std::to_string(band.last) +
                          ": a mean of " +
                          (std::isfinite(mean) ? Number(mean) : std::string("no win")) +
                          " attempts, outside " + Number(band.low) + "-" + Number(band.high));
    }
}

}  // namespace

std::vector<std::string> CurveProblems(const std::vector<Figures>& typical,
                                       const std::vector<Figures>& firstTime) {
    std::vector<std::string> out;
    TypicalProblems(typical, out);
    FirstTimeProblems(firstTime, out);
    return out;
}

std::string WriteCurveData(const std::vector<PlayerModel>& models,
                           const std::vector<std::vector<Figures>>& figures,
                           const std::filesystem::path& file) {
    engine::Json root = engine::Json::object();
    engine::Json modelList = engine::Json::array();
    // Stops at the shorter list, so a model without figures is left out.
    for (size_t m = 0; m < models.size() && m < figures.size(); ++m) {
        engine::Json levels = engine::Json::array();
        for (const Figures& f : figures[m]) {
            engine::Json level = {{"template", f.templateNumber},
                                  {"curve", f.curve},
                                  {"won", f.won},
                                  {"played", f.played}};
            // JSON has no infinity, so null stands for a level without a win.
            level["attempts"] = f.won > 0 ? engine::Json(f.Attempts()) : engine::Json(nullptr);
            level["closestCall"] =
                f.closestCall >= 0 ? engine::Json(f.closestCall) : engine::Json(nullptr);
            levels.push_back(level);
        }
        modelList.push_back({{"name", models[m].name},
                             {"reactionTime", models[m].reactionTime},
                             {"aimNoise", models[m].aimNoise},
                             {"oneAtATime", models[m].oneAtATime},
                             {"switchTime", models[m].switchTime},
                             {"levels", levels}});
    }
    root["models"] = modelList;
    engine::Json bands = engine::Json::array();
    for (const Band& b : BANDS)
        bands.push_back({{"first", b.first}, {"last", b.last}, {"low", b.low}, {"high", b.high}});
    // The goals come from the constants the checks use, so the chart's data cannot drift from the
    // rules.
    root["goals"] = {{"bands", bands},
                     {"hardMin", HARD_MIN_ATTEMPTS},
                     {"max", MAX_ATTEMPTS},
                     {"reliefMax", RELIEF_MAX_ATTEMPTS},
                     {"firstTimeEasyLevels", FIRST_TIME_EASY_LEVELS},
                     {"firstTimeEasyMax", FIRST_TIME_EASY_MAX},
                     {"firstTimeLevels", FIRST_TIME_LEVELS},
                     {"firstTimeMax", FIRST_TIME_MAX}};
    std::ofstream out(file, std::ios::trunc);
    out << root.dump(1) << "\n";
    // Closing flushes what is still buffered, so a write that fails only then, as on a full disk,
    // is seen by the test below. A file that could not be opened fails the same test.
    out.close();
    if (!out) return "cannot write " + engine::Quote(file.string());
    return "";
}

}  // namespace level_check
