/*
 * Turns the text of an ad script into the offline time, policies, unserved zones and answer rules
 * of an AdScript. Parse works line by line: it cuts the comment, splits the rest into words and
 * branches on the first one, where offline and policy are keywords and anything else must be a
 * zone or *. A cursor shared by small lambdas moves through the words, and each branch checks that
 * none are left over before it stores its result. The first bad line ends the parse with its
 * message in error.
 */
#include "framework/ads/AdScript.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "engine/core/OutsideInput.h"
#include "framework/ads/AdCatalogue.h"

namespace {
// A policy line with a name not listed here is rejected. A new policy whose value is a number must
// also join the seconds test in Parse, or only true and false are accepted for it.
const char* const POLICIES[] = {"multiple-interstitial-zones",
                                "aggressive",
                                "non-aggressive-delay",
                                "kill-switch",
                                "manual-banner-refresh",
                                "banner-refresh-interval",
                                "user-waiting-ok"};

bool ParseSeconds(const std::string& word, double& out) {
    return engine::ReadNumber(word, 0.0, 1e9, out);
}

bool ParseError(const std::string& word, AdManager::AdError& out) {
    // The bound is the last AdError value, CRITICAL = 3; an error added after it is not recognised
    // until the bound is raised.
    for (int i = 0; i <= 3; ++i) {
        auto e = static_cast<AdManager::AdError>(i);
        if (word == AdManager::AdErrorName(e)) {
            out = e;
            return true;
        }
    }
    return false;
}

bool IsBool(const std::string& w) {
    return w == "true" || w == "false";
}
}  // namespace

const char* AdScript::OutcomeName(Outcome o) {
    switch (o) {
        case Outcome::OK:
            return "ok";
        case Outcome::NEVER:
            return "never";
        case Outcome::FAIL:
            return "fail";
        case Outcome::THROW:
            return "throw";
        case Outcome::REWARD:
            return "reward";
        case Outcome::INCOMPLETE:
            return "incomplete";
        case Outcome::FAILURE:
            return "failure";
    }
    // Reached only by a value outside the enum, since each outcome has its own case.
    return "ok";
}

bool AdScript::Parse(const std::string& text, const std::string& label, AdScript& out,
                     std::string& error) {
    // Nothing from an earlier parse survives. After a failure, out still holds what the lines
    // before the bad one stored.
    out = AdScript();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& what) {
        error = label + ":" + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        // Counted before blank lines are skipped, so the number in a message matches the text,
        // starting at 1.
        ++number;
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        size_t i = 0;
        // Past the last word this gives an empty string instead of reading out of bounds, so a
        // missing word meets the same checks as a wrong one.
        auto next = [&]() -> std::string { return i < w.size() ? w[i++] : std::string(); };

        if (w[0] == "offline") {
            ++i;
            // A bare "offline" keeps infinity, while "offline until 30" stores 30. A later offline
            // line replaces an earlier one.
            double until = std::numeric_limits<double>::infinity();
            if (i < w.size()) {
                if (next() != "until" || !ParseSeconds(next(), until))
                    return fail("expected \"offline\" or \"offline until SECONDS\"");
            }
            if (i != w.size()) return fail("unexpected \"" + w[i] + "\"");
            out.offlineUntil = until;
            continue;
        }
        if (w[0] == "policy") {
            ++i;
            std::string name = next(), value = next();
            bool known = false;
            for (const char* p : POLICIES) known = known || name == p;
            if (!known) return fail("unknown policy \"" + name + "\"");
            bool seconds = name == "non-aggressive-delay" || name == "banner-refresh-interval";
            double d = 0;
            // The number is parsed only to check it: the policy map keeps the text, and a repeated
            // policy overwrites the earlier value.
            if (seconds ? !ParseSeconds(value, d) : !IsBool(value))
                return fail("policy " + name + " expects " +
                            (seconds ? "seconds" : "true or false") + ", got \"" + value + "\"");
            if (i != w.size()) return fail("unexpected \"" + w[i] + "\"");
            out.policy[name] = value;
            continue;
        }

        std::string zone = next();
        // Stays REWARDED for *, so a wildcard line is checked like one for a rewarded zone: "*
        // show reward" passes and "* show ok" does not.
        AdCatalogue::Kind kind = AdCatalogue::Kind::REWARDED;
        if (zone != "*" && !AdCatalogue::Find(zone, kind))
            return fail("unknown zone \"" + zone + "\"");
        std::string request = next();
        if (request == "unserved") {
            if (zone == "*") return fail("\"unserved\" needs a zone");
            if (i != w.size()) return fail("unexpected \"" + w[i] + "\"");
            out.unserved.push_back(zone);
            continue;
        }
        if (request != "load" && request != "show")
            return fail("unknown request \"" + request + "\" (expected load, show or unserved)");
        if (kind == AdCatalogue::Kind::BANNER && request == "load")
            return fail("the banner is only shown (\"banner show ...\")");
        // Which outcomes a request can have: loads and banners are answered, rewarded shows
        // end in a result, interstitial shows only happen.
        const bool rewardedShow = request == "show" && kind == AdCatalogue::Kind::REWARDED;
        const bool interstitialShow = request == "show" && kind == AdCatalogue::Kind::INTERSTITIAL;
        // Reads one answer at the cursor: the outcome, an error name if the outcome is fail, then
        // an optional delay. It leaves the cursor on the next unread word, which lets the same
        // lambda read the answer behind "then". On failure the message is already set, so the
        // caller just returns false.
        auto readAnswer = [&](Answer& a) -> bool {
            std::string word = next();
            static const std::pair<const char*, Outcome> names[] = {
                {"ok", Outcome::OK},          {"never", Outcome::NEVER},
                {"fail", Outcome::FAIL},      {"throw", Outcome::THROW},
                {"reward", Outcome::REWARD},  {"incomplete", Outcome::INCOMPLETE},
                {"failure", Outcome::FAILURE}};
            bool found = false;
            for (auto& [n, o] : names)
                if (word == n) {
                    a.outcome = o;
                    found = true;
                }
            bool allowed = false;
            if (found) {
                switch (a.outcome) {
                    case Outcome::OK:
                        allowed = !rewardedShow;
                        break;
                    case Outcome::NEVER:
                        allowed = !interstitialShow;
                        break;
                    case Outcome::FAIL:
                        allowed = !rewardedShow && !interstitialShow;
                        break;
                    case Outcome::THROW:
                        allowed = true;
                        break;
                    default:
                        allowed = rewardedShow;
                        break;
                }
            }
            if (!allowed) {
                fail("unknown outcome \"" + word + "\" for " + zone + " " + request);
                return false;
            }
            if (a.outcome == Outcome::FAIL && !ParseError(next(), a.error)) {
                fail("\"fail\" expects NO_INTERNET, TRY_LATER, WATCH_COMPLETELY or CRITICAL");
                return false;
            }
            if (i < w.size() && w[i] == "after") {
                ++i;
                if (!ParseSeconds(next(), a.after)) {
                    fail("\"after\" expects seconds");
                    return false;
                }
            }
            return true;
        };
        Rule rule;
        if (!readAnswer(rule.first)) return false;
        // For "* show incomplete after 3 then reward after 5", first becomes INCOMPLETE with after
        // = 3 and then becomes REWARD with after = 5.
        if (i < w.size() && w[i] == "then") {
            ++i;
            if (!rewardedShow) return fail("\"then\" is only for rewarded shows");
            Answer second;
            if (!readAnswer(second)) return false;
            rule.then = second;
        }
        if (i != w.size()) return fail("unexpected \"" + w[i] + "\"");
        // Lines for the same zone and request add up in file order: "* load fail TRY_LATER"
        // followed by "* load ok" gives two rules under one key, the failure first.
        out.rules[{zone, request}].push_back(rule);
    }
    return true;
}
