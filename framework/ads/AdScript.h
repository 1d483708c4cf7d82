#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/ads/AdManager.h"

// The rules of the scripted ad provider, read from a small text file (format in README).
struct AdScript {
    enum class Outcome { OK, NEVER, FAIL, THROW, REWARD, INCOMPLETE, FAILURE };
    struct Answer {
        Outcome outcome = Outcome::OK;
        AdManager::AdError error = AdManager::AdError::TRY_LATER;  // FAIL
        double after = 0;                                          // seconds of real time
    };
    struct Rule {
        Answer first;
        std::optional<Answer> then;  // a second callback of a rewarded show
    };
    // (zone or "*", "load" or "show") -> rules used in turn; the last one repeats.
    std::map<std::pair<std::string, std::string>, std::vector<Rule>> rules;
    std::vector<std::string> unserved;
    std::optional<double> offlineUntil;  // offline from the start; infinity when for good
    std::map<std::string, std::string> policy;

    // Parses `text`; false with "LABEL:LINE: what" in `error`.
    static bool Parse(const std::string& text, const std::string& label, AdScript& out,
                      std::string& error);
    static const char* OutcomeName(Outcome o);
};
