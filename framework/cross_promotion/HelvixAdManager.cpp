/*
 * Runs the cross-promotion ad from the stored catalogue to the tap. Init restores the catalogue
 * from the save file or the shipped configuration and, when online, starts one routine that asks
 * the server for a newer catalogue and another that fetches missing videos one at a time. The
 * scene's Init event starts the display flow, which finds the HelvixAd, waits for a showable
 * entry, picks one and counts the showing. The routines share helvixAdDataList; its entries are
 * shared pointers, so a routine holding one keeps a valid object after a refresh replaces the
 * list. The display flow waits for videos only while isDownloadHandlerActive is set.
 */
#include "framework/cross_promotion/HelvixAdManager.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/media/VideoPlayer.h"
#include "engine/net/HttpClient.h"
#include "engine/storage/DataPaths.h"
#include "engine/time/Time.h"
#include "framework/ads/AdManager.h"
#include "framework/common_ui/MenuLinks.h"
#include "framework/core/Analytics.h"
#include "framework/core/App.h"
#include "framework/core/EventManager.h"
#include "framework/core/Internal/GameSave.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Utils/DFile.h"
#include "framework/core/Utils/DRandom.h"
#include "framework/core/Utils/OS.h"
#include "framework/cross_promotion/HelvixAd.h"

namespace fs = std::filesystem;
using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using engine::Log;

namespace {
constexpr const char* STREAMING_FOLDER = "StreamingAssets";
// The same relative path serves the persistent folder and, behind STREAMING_FOLDER, the shipped
// copy: "a.mp4" becomes "Helvix/a.mp4". The name goes in unchanged, so it has to pass
// IsValidFileName first.
std::string RelativeVideoPath(const std::string& adId) {
    return std::string(HelvixAdManager::FOLDER) + "/" + adId;
}

// Prefers the id the platform reports. The availability tests compare it with an entry's gameId so
// that the game does not advertise itself.
const std::string& ApplicationId() {
    const std::string& id = Utils::OS::GetApplicationId();
    return id.empty() ? App::GetApplicationId() : id;
}

// Answer of the one request a routine waits for.
struct Pending {
    // Empty while the request is in flight; the waiting routine looks at it once per frame.
    std::optional<HttpResponse> response;
};

// Outside the routines: g++ 12 destroys a lambda's captures twice when the lambda is a
// temporary of a co_await expression, so routines wait by polling this instead.
std::shared_ptr<Pending> Send(HttpRequest request) {
    // Owned by the callback as well as the waiting routine, so an answer that arrives after the
    // routine was stopped still has a place to land.
    auto pending = std::make_shared<Pending>();
    HttpClient::Get().Send(std::move(request),
                           [pending](HttpResponse a) { pending->response = std::move(a); });
    return pending;
}

std::string ErrorText(const char* what, const HttpResponse& r) {
    return std::string(what) + "\n" + std::to_string(r.status) + " \n " + r.body + "\n" + r.error;
}

// The error_code overload turns a failed lookup into false instead of an exception.
bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}
}  // namespace

// ---- HelvixAnalytics

void HelvixAnalytics::OnHelvixAdReady(const std::string& gameId, const std::string& adId) {
    Analytics::SendCustomEvent("Helvix", gameId, "Ready", adId, 1);
}
void HelvixAnalytics::OnHelvixAdImpression(const std::string& gameId, const std::string& adId) {
    Analytics::SendCustomEvent("Helvix", gameId, "Impression", adId, 1);
}
void HelvixAnalytics::OnHelvixAdClick(const std::string& gameId, const std::string& adId) {
    Analytics::SendCustomEvent("Helvix", gameId, "Click", adId, 1);
}

// ---- life cycle

void HelvixAdManager::Read(engine::FieldReader& r) {
    r.Optional("config", configAsset);
}

void HelvixAdManager::OnDestroyed() {
    // Only the current instance may clear the hooks; destroying a duplicate must leave those of
    // the live one in place.
    if (instance != this) return;
    MenuLinks::hideCrossPromotionAd = nullptr;
    MenuLinks::showCrossPromotionAd = nullptr;
}

void HelvixAdManager::OnFirstRun() {
    config = engine::Assets::LoadAs<HelvixConfig>(configAsset);
    isEnabled = config.Enable();
    isOnline = config.Online();
    // When disabled, neither the menu hooks nor Init are set up, so there are no listeners,
    // requests or downloads.
    if (!isEnabled) return;
    // The hooks capture nothing and look up the instance when called, so a call made while there
    // is no instance does nothing.
    MenuLinks::hideCrossPromotionAd = [] {
        if (instance) instance->HideAd();
    };
    MenuLinks::showCrossPromotionAd = [] {
        if (instance) instance->ShowAd();
    };
    // The queue runs the step later, when this component may be gone; the Ref is tested before use
    // where a bare this would dangle.
    engine::Ref<HelvixAdManager> self(this);
    ResourceManager::instance->AddToLoadingQueue(
        [self] {
            if (self) self->Init();
        },
        "HelvixAdManager");
}

// The listeners are added before the online test, so an offline game can still show ads whose
// videos are already on the device.
void HelvixAdManager::Init() {
    auto* bus = EventManager::instance;
    bus->AddListener<Events::Core::Init>(this, [this] { OnSceneInit(); });
    bus->AddListener<Events::Progression::Start>(this, [this] { OnLevelStart(); });
    LoadData();
    if (!isOnline) return;
    std::error_code ec;
    fs::create_directories(engine::DataPaths::Persistent() / FOLDER, ec);
    if (ec) Log::Warning("Cannot create the Helvix folder: " + ec.message());
    // An older build may have filled the folder beyond its limit.
    TrimFolder(MAX_FOLDER_BYTES);
    // On a first launch StartDownloads does nothing here, because no server catalogue has been
    // received; RefreshData calls it again after applying one. On later launches the saved flag
    // lets downloads begin without waiting for the answer.
    StartRoutine(RefreshData());
    StartDownloads();
}

// ---- catalogue and save file

void HelvixAdManager::LoadData() {
    if (GameSave::Exists(SAVE_FILE_NAME)) {
        GameSave save(GameSave::Type::READ, -1);
        save.Load(SAVE_FILE_NAME);
        // A save of version 1 or lower, or one without a reader, is passed over and the catalogue
        // starts again from the shipped configuration.
        if (save.HasReader() && save.GetVersion() > 1) {
            Helvix::SaveState s;
            Helvix::ReadSave(save, s);
            storePath = std::move(s.storePath);
            downloadPath = std::move(s.downloadPath);
            eTag = std::move(s.eTag);
            hasReceivedConfigFromServer = s.hasReceivedConfigFromServer;
            helvixAdDataList.clear();
            InstallChecks checked;
            for (auto& d : s.ads) {
                auto e = std::make_shared<HelvixAdData>(std::move(d));
                // The save holds neither the install state nor the presence of the video, since
                // both can change between launches; they are worked out afresh here.
                UpdateLocalState(*e, checked);
                helvixAdDataList.push_back(std::move(e));
            }
            return;
        }
    }
    InitFromConfig();
}

void HelvixAdManager::InitFromConfig() {
    storePath = config.DefaultStorePath();
    downloadPath = config.DefaultDownloadPath();
    // Without a tag the next request is unconditional, so the server sends the full catalogue
    // rather than a 304 that would leave the shipped one in place.
    eTag.clear();
    hasReceivedConfigFromServer = false;
    helvixAdDataList.clear();
    InstallChecks checked;
    for (const auto& d : config.DefaultAdData()) {
        auto e = std::make_shared<HelvixAdData>(d);
        // The name is checked before it becomes part of a path. An invalid one is not copied, and
        // the entry stays in the list but can be neither shown nor downloaded.
        if (Helvix::IsValidFileName(e->adId))
            Utils::DFile::CopyFromStreamingToPersistent(
                std::string(STREAMING_FOLDER) + "/" + RelativeVideoPath(e->adId),
                RelativeVideoPath(e->adId));
        e->clicked = false;
        e->showCount = 0;
        UpdateLocalState(*e, checked);
        helvixAdDataList.push_back(std::move(e));
    }
    Save();
}

// The install answer is cached by gameId, while the file is looked up for each entry by adId. Two
// videos for one game therefore share the first answer but may differ in the second.
void HelvixAdManager::UpdateLocalState(HelvixAdData& d, InstallChecks& checked) const {
    auto known = checked.find(d.gameId);
    if (known == checked.end())
        known = checked.emplace(d.gameId, Utils::OS::IsGameInstalled(d.gameId)).first;
    d.installed = known->second;
    d.adFileExisted = Helvix::IsValidFileName(d.adId) && IsAdFileExists(d.adId);
}

// Rewrites the whole save from copies of the entries, so any change to a counter, the tag or a
// path needs a call to this to outlast the launch.
void HelvixAdManager::Save() {
    Helvix::SaveState s{storePath, downloadPath, eTag, hasReceivedConfigFromServer, {}};
    s.ads.reserve(helvixAdDataList.size());
    for (const auto& e : helvixAdDataList) s.ads.push_back(*e);
    GameSave save(GameSave::Type::WRITE, SAVE_FILE_VERSION);
    Helvix::WriteSave(save, s);
    save.Save(SAVE_FILE_NAME);
}

// ---- files, platform, endpoint

bool HelvixAdManager::IsAdFileExists(const std::string& adId) {
    if (!Helvix::IsValidFileName(adId)) return false;
    return Utils::DFile::StreamingAssetExists(std::string(STREAMING_FOLDER) + "/" +
                                              RelativeVideoPath(adId)) ||
           Utils::DFile::PersistentDataExists(RelativeVideoPath(adId));
}

// A shipped video wins over a downloaded one of the same name. Where the shipped copy is not a
// regular file, the copy InitFromConfig placed in the persistent folder can be found instead.
std::string HelvixAdManager::GetAdFileLocation(const std::string& adId) {
    if (!Helvix::IsValidFileName(adId)) return {};
    std::string shipped = Utils::DFile::GetStreamingDataPath(std::string(STREAMING_FOLDER) + "/" +
                                                             RelativeVideoPath(adId));
    if (IsRegularFile(shipped)) return shipped;
    std::string downloaded = Utils::DFile::GetPersistentDataPath(RelativeVideoPath(adId));
    if (IsRegularFile(downloaded)) return downloaded;
    return {};
}

std::string HelvixAdManager::GetPlatform() {
    // These texts are sent to the server as "plt", so changing one changes what the server sees. A
    // value outside the enumeration falls through to "Undefined".
    switch (App::GetTargetStore()) {
        case App::Store::UNDEFINED:
            return "Undefined";
        case App::Store::APP_STORE:
            return "AppStore";
        case App::Store::GOOGLE_PLAY:
            return "GooglePlay";
        case App::Store::CAFE_BAZAAR:
            return "CafeBazaar";
        case App::Store::MYKET:
            return "Myket";
    }
    return "Undefined";
}

std::string HelvixAdManager::GetHelvixUrl() const {
    // The two local stores have their own configuration address. If the chosen one is empty,
    // RefreshData ends without a request.
    auto store = App::GetTargetStore();
    bool local = store == App::Store::CAFE_BAZAAR || store == App::Store::MYKET;
    return local ? config.localStoresConfigUrl : config.configUrl;
}

// ---- choosing

bool HelvixAdManager::IsAvailableToShow(const HelvixAdData& d) {
    // Differs from IsAvailableToDownload only in adFileExisted, so an entry never passes both. A
    // clicked entry stays out for good, as the flag is saved and carried over to new catalogues.
    return Helvix::IsValidFileName(d.adId) && !d.clicked && d.showCount != MAX_AD_SHOW_COUNT &&
           !d.installed && d.adFileExisted && d.gameId != ApplicationId();
}

bool HelvixAdManager::IsAvailableToDownload(const HelvixAdData& d) {
    return Helvix::IsValidFileName(d.adId) && !d.clicked && d.showCount != MAX_AD_SHOW_COUNT &&
           !d.installed && !d.adFileExisted && d.gameId != ApplicationId();
}

HelvixAdManager::Entry HelvixAdManager::GetNextAdForDownload() const {
    Entry best;
    for (const auto& e : helvixAdDataList) {
        // An entry with a probability of zero or less gets no weight in GetNextAdForShow, so its
        // video would be fetched for nothing.
        if (!IsAvailableToDownload(*e) || e->probability <= 0) continue;
        auto f = downloadFailures_.find(e->adId);
        if (f != downloadFailures_.end() && f->second >= MAX_DOWNLOAD_FAILURES) continue;
        // The highest probability is fetched first, and the strict comparison leaves ties to the
        // earlier entry: with 3, 5, 5 the second is chosen.
        if (!best || e->probability > best->probability) best = e;
    }
    return best;
}

HelvixAdManager::Entry HelvixAdManager::GetNextAdForShow() const {
    std::vector<int> weights;
    weights.reserve(helvixAdDataList.size());
    bool any = false;
    for (const auto& e : helvixAdDataList) {
        // Every entry keeps its slot, so the drawn index is valid for the list itself.
        // Probabilities 5, 3 and -2 with the second entry unavailable give the weights 5, 0, 0.
        int w = IsAvailableToShow(*e) ? std::max(0, e->probability) : 0;
        weights.push_back(w);
        any = any || w > 0;
    }
    // A draw over weights that are all zero has no meaningful result, so it is not attempted; null
    // tells OnInitInternal to wait or give up.
    if (!any) return nullptr;
    int i = Utils::DRandom::Index(weights);
    if (i < 0 || static_cast<size_t>(i) >= helvixAdDataList.size()) return nullptr;
    return helvixAdDataList[static_cast<size_t>(i)];
}

// ---- configuration request

engine::Routine HelvixAdManager::RefreshData() {
    std::string endpoint = GetHelvixUrl();
    if (endpoint.empty()) co_return;
    if (!HttpClient::IsHttpsUrl(endpoint)) {
        Log::Error("The cross-promotion configuration address is not https://: " + endpoint);
        co_return;
    }
    // Each value is encoded because ids and versions may hold characters that would break the
    // query.
    const std::string url = endpoint + "?app=" + HttpClient::Encode(ApplicationId()) +
                            "&ver=" + HttpClient::Encode(App::GetVersion()) +
                            "&plt=" + HttpClient::Encode(GetPlatform());
    HttpResponse r;
    for (;;) {
        HttpRequest req;
        req.url = url;
        req.maxBytes = MAX_CONFIG_BYTES;
        req.totalTimeoutSeconds = config.configTimeoutSeconds;
        // Connecting is part of the whole request, so its limit may not exceed the total.
        req.connectTimeoutSeconds = std::min(req.connectTimeoutSeconds, req.totalTimeoutSeconds);
        // With the tag the server can answer 304 and send no body when the catalogue has not
        // changed.
        if (!eTag.empty()) req.headers.emplace_back("If-None-Match", eTag);
        auto pending = Send(std::move(req));
        while (!pending->response) co_await engine::NextFrame();
        r = std::move(*pending->response);
        // Any HTTP answer, even an error status, ends the loop. Only silence, such as no network,
        // is retried, every 5 seconds and without a limit.
        if (r.Answered()) break;
        Log::Info("Cross-promotion configuration: no answer (" + r.error + "); trying again");
        co_await engine::Seconds(REFRESH_DATA_INTERVAL);
    }
    if (r.status == 200) {
        Helvix::ConfigAnswer a;
        std::string why;
        // The whole body is parsed before a member changes, so a bad answer leaves the current
        // catalogue, paths and tag as they were.
        if (!Helvix::ParseConfigAnswer(r.body, a, why)) {
            Log::Warning("Cross-promotion configuration not applied: " + why);
        } else {
            // Stored only now that the body is known to be good; a tag that could not be sent
            // back as a header is dropped.
            std::string tag = r.Header("ETag");
            if (!tag.empty()) eTag = Helvix::IsValidEntityTag(tag) ? tag : std::string();
            if (a.storePath) storePath = *a.storePath;
            if (a.downloadPath) downloadPath = *a.downloadPath;
            if (a.ads && a.adsListed > a.ads->size())
                Log::Warning("Cross-promotion configuration lists " + std::to_string(a.adsListed) +
                             " entries; the first " + std::to_string(a.ads->size()) + " are kept");
            // An answer without "ads" keeps the current list, whereas an empty array empties it.
            if (a.ads) {
                std::vector<HelvixAdData> old;
                old.reserve(helvixAdDataList.size());
                for (const auto& e : helvixAdDataList) old.push_back(*e);
                // Has to run before the new entries are moved into the list, because clicks and
                // show counts exist only on this device and the server's entries carry none.
                Helvix::CarryCounters(old, *a.ads);
                std::vector<Entry> fresh;
                fresh.reserve(a.ads->size());
                InstallChecks checked;
                for (auto& d : *a.ads) {
                    auto e = std::make_shared<HelvixAdData>(std::move(d));
                    UpdateLocalState(*e, checked);
                    fresh.push_back(std::move(e));
                }
                helvixAdDataList = std::move(fresh);
            }
            // Must be set before StartDownloads, which refuses to run without it.
            hasReceivedConfigFromServer = true;
            Save();
            StartDownloads();
        }
    } else if (r.status != 304) {
        // 304 is the normal answer for an unchanged catalogue and is not reported.
        Analytics::OnError(ErrorText("RefreshData", r));
    }
    // Ends a pause the download loop may be in, so it looks at the catalogue on its next pass
    // instead of sitting out the rest of its 7 seconds.
    downloadHandlerRemainingTimeForLoop = -1;
}

// ---- downloads

void HelvixAdManager::StartDownloads() {
    if (isDownloadHandlerActive || !hasReceivedConfigFromServer || downloadPath.empty()) return;
    // Keeps later calls from starting a second loop. DownloadAds clears it on both of its exits,
    // so a new catalogue can start the loop again.
    isDownloadHandlerActive = true;
    downloadRoutine_ = StartRoutine(DownloadAds());
}

engine::Routine HelvixAdManager::DownloadAds() {
    downloadHandlerRemainingTimeForLoop = -1;
    for (;;) {
        co_await engine::EndOfFrame();
        // A negative value means no pause. Unscaled time keeps the countdown running while the
        // game's time scale is zero.
        if (downloadHandlerRemainingTimeForLoop >= 0) {
            downloadHandlerRemainingTimeForLoop -= engine::Time::UnscaledDeltaTime();
            continue;
        }
        Entry next = GetNextAdForDownload();
        if (!next) {
            isDownloadHandlerActive = false;
            co_return;
        }
        // Trims to 206 MiB so that a video of the full 50 MiB fits under 256. If only 10 of 230
        // MiB may be removed, 220 remain, room is 36 MiB and the next download is capped at that.
        const uintmax_t used = TrimFolder(MAX_FOLDER_BYTES - MAX_VIDEO_BYTES);
        const uintmax_t room = used < MAX_FOLDER_BYTES ? MAX_FOLDER_BYTES - used : 0;
        if (downloadsAsked_ >= MAX_DOWNLOADS_PER_LAUNCH || room == 0) {
            Log::Info(room == 0
                          ? "Cross-promotion videos: the folder is full (" + std::to_string(used) +
                                " bytes); no more downloads"
                          : "Cross-promotion videos: " + std::to_string(MAX_DOWNLOADS_PER_LAUNCH) +
                                " asked for this launch; the rest wait for the next");
            isDownloadHandlerActive = false;
            co_return;
        }
        // Counted before the request, so failed and refused attempts also use up the ten allowed
        // per launch.
        ++downloadsAsked_;
        const std::string adId = next->adId;
        HttpResponse r;
        // Nothing is put between the two parts, so downloadPath must already end with its slash or
        // query prefix.
        std::string url = downloadPath + HttpClient::Encode(adId);
        if (!HttpClient::IsHttpsUrl(url)) {
            // Takes the failure path below like a failed transfer, so an entry with such an
            // address is dropped after three tries instead of being picked forever.
            r.error = "refused: not an https:// address";
        } else {
            HttpRequest req;
            req.url = url;
            // Never more than the folder has room for.
            req.maxBytes = static_cast<size_t>(std::min<uintmax_t>(MAX_VIDEO_BYTES, room));
            req.totalTimeoutSeconds = config.downloadTimeoutSeconds;
            req.stallTimeoutSeconds = config.downloadStallSeconds;
            req.connectTimeoutSeconds =
                std::min(req.connectTimeoutSeconds, req.totalTimeoutSeconds);
            req.saveTo = fs::path(Utils::DFile::GetPersistentDataPath(RelativeVideoPath(adId)));
            auto pending = Send(std::move(req));
            while (!pending->response) co_await engine::NextFrame();
            r = std::move(*pending->response);
        }
        if (r.status == 200) {
            // The catalogue may have been replaced meanwhile: every entry of that file counts.
            for (auto& e : helvixAdDataList)
                if (e->adId == adId) e->adFileExisted = true;
            // The entry may have left the list during the transfer, so its own flag is set apart
            // from the loop above.
            next->adFileExisted = true;
            downloadFailures_.erase(adId);
            Save();
            downloadHandlerRemainingTimeForLoop = -1;
            continue;
        }
        if (r.Answered())
            Analytics::OnError(ErrorText("DownloadAds", r));
        else
            Log::Info("Cross-promotion video " + adId + ": " + r.error);
        // Every failure waits before the next attempt, and an entry that keeps failing is
        // left alone for this launch, so a broken server is not asked again each frame.
        ++downloadFailures_[adId];
        downloadHandlerRemainingTimeForLoop = DOWNLOAD_ADS_INTERVAL;
    }
}

uintmax_t HelvixAdManager::TrimFolder(uintmax_t keepBytes) {
    struct Video {
        fs::path path;
        uintmax_t bytes;
        fs::file_time_type written;
        bool used;
    };
    std::set<std::string> shown;
    for (const auto& e : helvixAdDataList)
        if (IsAvailableToShow(*e)) shown.insert(e->adId);
    std::vector<Video> videos;
    uintmax_t total = 0;
    std::error_code ec;
    // A folder that cannot be opened yields no entries, which makes the total zero.
    for (const auto& f : fs::directory_iterator(engine::DataPaths::Persistent() / FOLDER, ec)) {
        std::error_code fec;
        if (!f.is_regular_file(fec)) continue;
        Video v{f.path(), f.file_size(fec), f.last_write_time(fec), false};
        if (fec) continue;
        v.used = shown.count(v.path.filename().string()) > 0;
        total += v.bytes;
        videos.push_back(std::move(v));
    }
    if (total <= keepBytes) return total;
    std::sort(videos.begin(), videos.end(),
              [](const Video& a, const Video& b) { return a.written < b.written; });
    for (const Video& v : videos) {
        if (total <= keepBytes) break;
        // Videos that can still be shown are never removed, so the folder may stay above
        // keepBytes; callers have to use the returned size.
        if (v.used) continue;
        std::error_code rec;
        // The total drops only for files really deleted, so a file that cannot be removed still
        // counts as used space.
        if (!fs::remove(v.path, rec) || rec) continue;
        total -= v.bytes;
        const std::string name = v.path.filename().string();
        // Checked again rather than set to false, because a shipped copy of the same name may
        // remain.
        for (auto& e : helvixAdDataList)
            if (e->adId == name) e->adFileExisted = IsAdFileExists(name);
        Log::Info("Cross-promotion videos: removed " + name + " (" + std::to_string(v.bytes) +
                  " bytes, no longer shown) to keep the folder within " +
                  std::to_string(MAX_FOLDER_BYTES) + " bytes");
    }
    return total;
}

// ---- display

void HelvixAdManager::ShowAd() {
    // The menu hooks change only SetShown, while the display flow uses SetActive. Closing the menu
    // therefore cannot bring up an ad the flow has not activated.
    if (auto* a = ad.Get(); a && isEnabled) a->SetShown(true);
}

void HelvixAdManager::HideAd() {
    if (auto* a = ad.Get(); a && isEnabled) a->SetShown(false);
}

void HelvixAdManager::OnClick(const Entry& entry) {
    if (!entry) return;
    entry->clicked = true;
    // Saved before the store page opens, since the game may be ended while it is in the background
    // and the click would be lost.
    Save();
    HelvixAnalytics::OnHelvixAdClick(entry->gameId, entry->adId);
    if (auto* a = ad.Get()) a->Obj()->SetActive(false);
    Utils::OS::OpenStorePage(entry->gameStoreSuffix);
}

void HelvixAdManager::OnImpression(const Entry& entry) {
    if (entry) HelvixAnalytics::OnHelvixAdImpression(entry->gameId, entry->adId);
}

void HelvixAdManager::OnSceneInit() {
    // A restarted scene replaces the flow; two never run side by side.
    StopRoutine(onInitRoutine);
    StopRoutine(showRoutine);
    // Zero stands for no routine, so a later stop does not refer to a finished flow.
    onInitRoutine = showRoutine = 0;
    onInitRoutine = StartRoutine(OnInitInternal());
}

void HelvixAdManager::OnLevelStart() {
    // Both halves of the flow are stopped, whether it is still waiting for a video or already
    // counting down, so no ad appears during the level.
    StopRoutine(onInitRoutine);
    StopRoutine(showRoutine);
    onInitRoutine = showRoutine = 0;
    if (auto* a = ad.Get()) a->Obj()->SetActive(false);
}

HelvixAd* HelvixAdManager::FindAd() const {
    auto* scene = engine::World::Get().ActiveScene();
    if (!scene) return nullptr;
    std::vector<engine::SceneObject*> stack;
    for (size_t i = 0; i < scene->RootCount(); ++i) stack.push_back(scene->GetRoot(i));
    // Walks the scene depth first, starting from the last root. A "Canvas" without the ad does not
    // end the search, as its children are still visited.
    while (!stack.empty()) {
        auto* o = stack.back();
        stack.pop_back();
        if (o->GetName() == "Canvas")
            if (auto* a = o->GetComponentInChildren<HelvixAd>(true)) return a;
        for (size_t i = 0; i < o->ChildCount(); ++i) stack.push_back(o->GetChild(i));
    }
    return nullptr;
}

engine::Routine HelvixAdManager::OnInitInternal() {
    // Looks once per frame until the ad exists and warns a single time, at frame 60; OnLevelStart
    // ends an endless search.
    for (int frames = 0; !ad.Get(); ++frames) {
        ad = FindAd();
        if (ad.Get()) break;
        if (frames == 60) {
            auto* scene = engine::World::Get().ActiveScene();
            Log::Warning(
                "HelvixAdManager: no HelvixAd below an object named \"Canvas\" in scene \"" +
                (scene ? scene->Name() : std::string()) + "\"; still looking");
        }
        co_await engine::NextFrame();
    }
    // Hidden before any of the exits below, so an ad that has nothing to show never appears empty.
    ad->Obj()->SetActive(false);
    if (!App::IsCrossPromotionEnabled()) co_return;
    timePassedFromInit = 0;
    Entry entry;
    while (!(entry = GetNextAdForShow())) {
        // Without a running download loop this flow stops waiting, and the ad stays hidden until
        // the next scene start.
        if (!isDownloadHandlerActive) co_return;
        co_await engine::RealSeconds(CHECK_ADS_EXIST_INTERVAL);
        // Time spent waiting for a video counts towards AD_DELAY: three checks add up to 0.6
        // seconds, so ShowGameAd adds no further delay.
        timePassedFromInit += CHECK_ADS_EXIST_INTERVAL;
    }
    while (AdManager::instance && !AdManager::instance->IsLessAggressiveAdsDelayOver())
        co_await engine::NextFrame();
    showRoutine = StartRoutine(ShowGameAd(entry));
}

// The entry is taken by value so that the routine owns a share of it across its waits, even if a
// refresh replaces the list.
engine::Routine HelvixAdManager::ShowGameAd(Entry entry) {
    HelvixAnalytics::OnHelvixAdReady(entry->gameId, entry->adId);
    if (auto* a = ad.Get()) a->Init(entry);
    co_await engine::NextFrame();
    while (timePassedFromInit < AD_DELAY) {
        timePassedFromInit += engine::Time::UnscaledDeltaTime();
        co_await engine::EndOfFrame();
    }
    // The test keeps the counter from overflowing; at the maximum the entry no longer passes
    // IsAvailableToShow.
    if (entry->showCount < MAX_AD_SHOW_COUNT) ++entry->showCount;
    Save();
    // Fetched again after the waits, because the ad may have been destroyed with its scene in the
    // meantime.
    auto* a = ad.Get();
    if (!a) co_return;
    a->Obj()->SetActive(true);
    a->Show();
}

void RegisterCrossPromotionComponents() {
    // The ad plays its video through engine::VideoPlayer, so the media components are registered
    // along with it.
    engine::RegisterMediaComponents();
    engine::ComponentRegistry::Register<HelvixAdManager>("HelvixAdManager");
    engine::ComponentRegistry::Register<HelvixAd>("HelvixAd");
}
