/*
 * Answers ad requests from a parsed script. OnCreated fills script_, which is only read
 * afterwards; a load or show takes its rule from Next, and the rule's outcome decides which
 * callback runs, if any. Next keeps its place per script entry in used_, so the order of requests
 * decides the answers. Answer then runs the callback at once or hands it to the Later routine. The
 * policy getters read the same script and fall back to fixed values where it says nothing.
 */
#include "framework/ads/ScriptedAdProvider.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/content/Content.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "framework/ads/AdConfigBase.h"

namespace {
void TraceScripted(const std::string& text) {
    if (engine::Trace::Enabled()) engine::Trace::Line("ad scripted " + text);
}
}  // namespace

void ScriptedAdProvider::OnCreated() {
    AdProviderInterfaceBase::OnCreated();
    std::string path = AdConfigBase::instance ? AdConfigBase::instance->script : "";
    if (path.empty()) {
        engine::ReportFatalContentError(
            "scripted ad provider: no script file (--config AdConfig.script=FILE)");
        return;
    }
    // Binary mode hands the parser the file's bytes unchanged, without line-ending translation on
    // platforms that do it.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        engine::ReportFatalContentError(path + ": the ad script cannot be read");
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    if (!AdScript::Parse(text.str(), path, script_, error)) engine::ReportFatalContentError(error);
}

// Looks for the zone's own entry first, then for the "*" entry; with neither, or with an empty
// list, it returns the default rule, which is static because a reference goes out. The count is
// kept under the key that matched, so zones served by "*" share one sequence. Loads and shows are
// counted apart, but the ad kinds of one zone are not.
const AdScript::Rule& ScriptedAdProvider::Next(const std::string& zone, const char* request) {
    static const AdScript::Rule defaultRule;
    auto it = script_.rules.find({zone, request});
    if (it == script_.rules.end()) it = script_.rules.find({"*", request});
    if (it == script_.rules.end() || it->second.empty()) return defaultRule;
    size_t& n = used_[it->first];
    // The last rule repeats once the list is used up: with two rules, the first three calls get
    // index 0, 1 and 1. The empty check above keeps size() - 1 from wrapping around.
    const AdScript::Rule& rule = it->second[std::min(n, it->second.size() - 1)];
    ++n;
    return rule;
}

// The end is exclusive: with offlineUntil at 10, a request at 9.9 s is offline and one at 10 s is
// not.
bool ScriptedAdProvider::Offline() const {
    return script_.offlineUntil && engine::Time::RealTimeSinceStartup() < *script_.offlineUntil;
}

// Both parameters are taken by value so that they live in the coroutine's frame; a reference could
// dangle once the caller had returned during the wait.
engine::Routine ScriptedAdProvider::Later(double seconds, std::function<void()> fn) {
    co_await engine::RealSeconds(seconds);
    fn();
}

// With zero or negative seconds the callback runs before this returns, so it may re-enter the
// provider while a load or show is still on the stack.
void ScriptedAdProvider::Answer(double seconds, std::function<void()> fn) {
    if (seconds <= 0)
        fn();
    else
        StartRoutine(Later(seconds, std::move(fn)));
}

void ScriptedAdProvider::Load(const std::string& zone, const char* what, LoadSuccess ok,
                              LoadFailure failed) {
    // Checked before Next, so a load made offline uses up no rule.
    if (Offline()) {
        TraceScripted(std::string(what) + " " + zone + " offline");
        failed(zone, AdError::NO_INTERNET);
        return;
    }
    const AdScript::Rule& rule = Next(zone, "load");
    const AdScript::Answer a = rule.first;
    TraceScripted(std::string(what) + " " + zone + " " + AdScript::OutcomeName(a.outcome));
    switch (a.outcome) {
        // The rule is used up, yet neither callback will run.
        case AdScript::Outcome::NEVER:
            return;
        case AdScript::Outcome::THROW:
            // Thrown straight to the caller; the rule's delay is not applied.
            throw std::runtime_error("scripted load failure");
        case AdScript::Outcome::FAIL:
            // The captures are copies, as the lambda may run long after this call has returned.
            Answer(a.after, [zone, failed, e = a.error] { failed(zone, e); });
            return;
        default:
            Answer(a.after, [zone, ok] { ok(zone, Handle(std::string("scripted-") + zone)); });
    }
}

void ScriptedAdProvider::LoadRewardedAd(const std::string& zone, LoadSuccess successCallback,
                                        LoadFailure failureCallback) {
    Load(zone, "load rewarded", std::move(successCallback), std::move(failureCallback));
}

void ScriptedAdProvider::LoadInterstitialAd(const std::string& zone, LoadSuccess successCallback,
                                            LoadFailure failureCallback) {
    Load(zone, "load interstitial", std::move(successCallback), std::move(failureCallback));
}

void ScriptedAdProvider::ShowRewardedAd(const std::string& zone, ZoneCallback rewardCallback,
                                        ZoneCallback failureCallback,
                                        ZoneCallback incompleteCallback, const Handle&) {
    const AdScript::Rule& rule = Next(zone, "show");
    // The ad is on screen from the show until its first answer; a first answer of "never"
    // is an ad that never opened.
    const bool opens = rule.first.outcome != AdScript::Outcome::NEVER &&
                       rule.first.outcome != AdScript::Outcome::THROW;
    if (opens) ReportAdOpened(zone);
    engine::Ref<ScriptedAdProvider> self(this);
    // Captures by reference because it is called only within this function; the lambda it passes
    // to Answer may run later and so holds copies.
    auto answer = [&](const AdScript::Answer& a, bool closes) {
        TraceScripted("show rewarded " + zone + " " + AdScript::OutcomeName(a.outcome));
        ZoneCallback cb;
        switch (a.outcome) {
            case AdScript::Outcome::THROW:
                throw std::runtime_error("scripted show failure");
            case AdScript::Outcome::NEVER:
                return;
            case AdScript::Outcome::INCOMPLETE:
                cb = incompleteCallback;
                break;
            case AdScript::Outcome::FAILURE:
                cb = failureCallback;
                break;
            default:
                cb = rewardCallback;
                break;
        }
        Answer(a.after, [cb, zone, closes, self] {
            cb(zone);
            if (closes && self) self->ReportAdClosed(zone);
        });
    };
    // A second callback is timed from the first.
    const AdScript::Rule copy = rule;
    // Only the first answer can report the close, and only for an ad reported as opened; the
    // callback runs before that report. A throw here also drops the second answer.
    answer(copy.first, opens);
    if (copy.then) {
        AdScript::Answer second = *copy.then;
        // Both waits start in this call, hence the sum: a first answer after 2 s and a second
        // after 1 s run 2 s and 3 s after the show.
        second.after += copy.first.after;
        answer(second, false);
    }
}

// There is no callback to answer, so an outcome other than THROW only reaches the trace; the rule
// is used up all the same.
void ScriptedAdProvider::ShowInterstitialAd(const std::string& zone, const Handle&) {
    const AdScript::Rule& rule = Next(zone, "show");
    TraceScripted("show interstitial " + zone + " " + AdScript::OutcomeName(rule.first.outcome));
    if (rule.first.outcome == AdScript::Outcome::THROW)
        throw std::runtime_error("scripted show failure");
}

void ScriptedAdProvider::ShowBannerAd(const std::string& zone, ZoneCallback successCallback,
                                      LoadFailure failureCallback) {
    if (Offline()) {
        TraceScripted("show banner " + zone + " offline");
        failureCallback(zone, AdError::NO_INTERNET);
        return;
    }
    const AdScript::Answer a = Next(zone, "show").first;
    TraceScripted("show banner " + zone + " " + AdScript::OutcomeName(a.outcome));
    switch (a.outcome) {
        case AdScript::Outcome::NEVER:
            return;
        case AdScript::Outcome::THROW:
            throw std::runtime_error("scripted banner failure");
        case AdScript::Outcome::FAIL:
            Answer(a.after, [zone, failureCallback, e = a.error] { failureCallback(zone, e); });
            return;
        default:
            Answer(a.after, [zone, successCallback] { successCallback(zone); });
    }
}

void ScriptedAdProvider::HideBannerAd(const std::string& zone) {
    TraceScripted("hide banner " + zone);
}

// Served zones get the same text that Load puts in its handle, so zone "a" is "scripted-a" in
// both.
std::string ScriptedAdProvider::GetZoneId(const std::string& zone) {
    for (auto& u : script_.unserved)
        if (u == zone) return AdManager::AD_ZONE_ID_UNDEFINED;
    return "scripted-" + zone;
}

// Only the exact text "true" turns a policy on; any other value present in the script means false,
// not the fallback.
bool ScriptedAdProvider::Policy(const char* name, bool fallback) const {
    auto it = script_.policy.find(name);
    return it == script_.policy.end() ? fallback : it->second == "true";
}

// std::stof reads the leading number, so "90" gives 90, and throws on text that has none.
float ScriptedAdProvider::PolicySeconds(const char* name, float fallback) const {
    auto it = script_.policy.find(name);
    return it == script_.policy.end() ? fallback : std::stof(it->second);
}

// The fallbacks in this and the following getters are what a script without policy entries plays
// with: aggressive and kill switch on, the other switches off, 180 s and 60 s for the times.
bool ScriptedAdProvider::HasMultipleInterstitialZones() {
    return Policy("multiple-interstitial-zones", false);
}
bool ScriptedAdProvider::IsAggressive() {
    return Policy("aggressive", true);
}
float ScriptedAdProvider::GetNonAggressiveDelay() {
    return PolicySeconds("non-aggressive-delay", 180.0f);
}
bool ScriptedAdProvider::IsKillSwitchEnabled() {
    return Policy("kill-switch", true);
}
bool ScriptedAdProvider::RequiresManualBannerRefresh() {
    return Policy("manual-banner-refresh", false);
}
float ScriptedAdProvider::GetManualBannerRefreshInterval() {
    return PolicySeconds("banner-refresh-interval", 60.0f);
}
bool ScriptedAdProvider::IsUserWaitingForRewardedAdOk() {
    return Policy("user-waiting-ok", false);
}
