#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "framework/core/SingleInstance.h"
#include "framework/cross_promotion/HelvixCatalogue.h"
#include "framework/cross_promotion/HelvixConfig.h"

class HelvixAd;

// The analytics events of the cross-promotion ad.
class HelvixAnalytics {
public:
    static void OnHelvixAdReady(const std::string& gameId, const std::string& adId);
    static void OnHelvixAdImpression(const std::string& gameId, const std::string& adId);
    static void OnHelvixAdClick(const std::string& gameId, const std::string& adId);
};

// Advertises the studio's other games: the catalogue (fetched once per launch from the
// configuration server, kept in "helvix.bin"), the video downloads into <data>/Helvix/,
// and the choice and display of the ad at each game scene start.
class HelvixAdManager : public SingleInstance<HelvixAdManager> {
public:
    using HelvixAdData = Helvix::AdData;
    using Entry = std::shared_ptr<HelvixAdData>;

    static constexpr int32_t MAX_AD_SHOW_COUNT = 2147483647;
    static constexpr float AD_DELAY = 0.5f;
    static constexpr float REFRESH_DATA_INTERVAL = 5.0f;
    static constexpr float DOWNLOAD_ADS_INTERVAL = 7.0f;
    static constexpr float CHECK_ADS_EXIST_INTERVAL = 0.2f;
    static constexpr int32_t SAVE_FILE_VERSION = 2;
    static constexpr const char* SAVE_FILE_NAME = "helvix.bin";
    // Failed downloads of one entry before it is left alone for the rest of the launch.
    static constexpr int MAX_DOWNLOAD_FAILURES = 3;
    static constexpr size_t MAX_CONFIG_BYTES = 1u << 20;
    static constexpr size_t MAX_VIDEO_BYTES = 50u << 20;
    // Video requests per launch; the rest wait for the next launch.
    static constexpr int MAX_DOWNLOADS_PER_LAUNCH = 10;
    // The downloaded videos together; to make room, the videos no entry can show any more
    // are removed, oldest first.
    static constexpr uintmax_t MAX_FOLDER_BYTES = 256u << 20;
    static constexpr const char* FOLDER = "Helvix";

    void Read(engine::FieldReader& r) override;
    void OnFirstRun() override;
    void OnDestroyed() override;

    // Loading-queue step.
    void Init();

    void ShowAd();
    void HideAd();
    void OnClick(const Entry& entry);
    void OnImpression(const Entry& entry);

    static bool IsAvailableToShow(const HelvixAdData& d);
    static bool IsAvailableToDownload(const HelvixAdData& d);
    Entry GetNextAdForDownload() const;
    Entry GetNextAdForShow() const;
    static bool IsAdFileExists(const std::string& adId);
    // Path for the video player; empty when neither copy exists.
    static std::string GetAdFileLocation(const std::string& adId);
    static std::string GetPlatform();
    std::string GetHelvixUrl() const;
    void Save();

    std::string configAsset = "HelvixConfig";
    HelvixConfig config;
    bool isEnabled = false, isOnline = false;
    std::vector<Entry> helvixAdDataList;
    std::string storePath, downloadPath, eTag;
    bool hasReceivedConfigFromServer = false;
    engine::Ref<HelvixAd> ad;
    float downloadHandlerRemainingTimeForLoop = -1;
    bool isDownloadHandlerActive = false;
    engine::RoutineHandle onInitRoutine = 0, showRoutine = 0;
    float timePassedFromInit = 0;

private:
    void LoadData();
    void InitFromConfig();
    // Install answers of one pass over the catalogue, by game id: a game listed many times is
    // asked (and recorded by the platform) once per pass.
    using InstallChecks = std::unordered_map<std::string, bool>;
    void UpdateLocalState(HelvixAdData& d, InstallChecks& checked) const;
    void StartDownloads();
    // Removes videos no entry can show, oldest first, until the folder holds at most
    // `keepBytes`; answers the folder's size afterwards.
    uintmax_t TrimFolder(uintmax_t keepBytes);
    void OnSceneInit();
    void OnLevelStart();
    HelvixAd* FindAd() const;
    engine::Routine RefreshData();
    engine::Routine DownloadAds();
    engine::Routine OnInitInternal();
    engine::Routine ShowGameAd(Entry entry);

    engine::RoutineHandle downloadRoutine_ = 0;
    std::map<std::string, int> downloadFailures_;  // by adId, this launch only
    int downloadsAsked_ = 0;                       // this launch
};

void RegisterCrossPromotionComponents();
