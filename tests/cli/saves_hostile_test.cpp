// What a hostile or unlucky player can do to the data folder between runs (unreadable, cut,
// random or foreign files, folders in the way, read-only places, two processes), played
// through the real game as an ordinary user: nothing of the player's may be lost, and a run
// that could not save says so and exits 1.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

#include "support/GameRun.h"
#include "support/NotificationStoreText.h"
#include "unit/gameplay/GameplayTrace.h"

namespace fs = std::filesystem;
using namespace testsupport;
using gameplaytest::ReadBytes;
using gameplaytest::SaveBytes;
using Bytes = std::vector<uint8_t>;

namespace {

// Serves as both user and group id in Own(). The same number is spelled out in RunAsPlayer's
// --reuid and --regid, so the two places must change together or the game runs as an account that
// does not own its data folder.
constexpr uid_t NOBODY = 65534;

// Hands a folder tree to the player's account. Only root may give files away; for anyone else the
// game runs under the test's own account, which already owns them, so there is nothing to do.
// lchown changes a symbolic link itself and not what it points to.
void Own(const fs::path& dir) {
    if (geteuid() != 0) return;
    std::error_code ec;
    // A game still running (the lock holder) may rename its temporary files meanwhile.
    for (auto& e : fs::recursive_directory_iterator(dir, ec))
        if (lchown(e.path().c_str(), NOBODY, NOBODY) != 0 && errno != ENOENT)
            ADD_FAILURE() << e.path() << ": " << std::strerror(errno);
    // The iterator yields only what lies inside the folder, so the folder itself needs its own
    // call. Here a missing path counts as a failure.
    if (lchown(dir.c_str(), NOBODY, NOBODY) != 0) ADD_FAILURE() << dir;
}

// The game and its content where the player's account can reach them: the checkout may lie
// in a folder only its owner may enter (as mktemp makes them), so both are linked (copied
// across file systems) into one that anybody may, once per test process.
struct PlayerCopy {
    fs::path dir, bin, content;
    PlayerCopy() {
        // The process id keeps test processes that run at the same time out of each other's copy.
        dir = fs::temp_directory_path() / ("getaway-player-" + std::to_string(getpid()));
        std::error_code ec;
        // A folder left by an earlier process with the same id would make the linking and copying
        // below fail on names that already exist.
        fs::remove_all(dir, ec);
        fs::create_directories(dir / "bin");
        const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
        // Set explicitly because the mode create_directories gives depends on the umask, which may
        // shut other accounts out.
        fs::permissions(dir, open);
        fs::permissions(dir / "bin", open);
        bin = dir / "bin" / "getaway";
        // A hard link cannot cross file systems; ec then reports it and the binary is copied
        // instead.
        fs::create_hard_link(GETAWAY_BIN, bin, ec);
        if (ec) fs::copy_file(GETAWAY_BIN, bin);
        content = dir / "content";
        fs::copy(GETAWAY_CONTENT, content,
                 fs::copy_options::recursive | fs::copy_options::create_hard_links, ec);
        if (ec) {
            // The linking may have stopped halfway. The partial tree goes first, since a plain
            // copy refuses to overwrite files that are already there.
            fs::remove_all(content, ec);
            fs::copy(GETAWAY_CONTENT, content, fs::copy_options::recursive);
        }
    }
    // The one instance is a static in RunAsPlayer, so this runs when the test process exits.
    // Removing hard links leaves the originals in place, and the error code keeps the destructor
    // from throwing.
    ~PlayerCopy() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// The game headless as an ordinary user (permission bits do not stop root).
ProcessResult RunAsPlayer(const TempDir& data, std::vector<std::string> args,
                          const std::string& script = "", const fs::path& content = {}) {
    ProcessOptions o;
    o.args = {"--headless", "--data-dir", data.Path().string()};
    TempDir scripts;  // outside the data folder, which may be read-only
    if (!script.empty()) {
        WriteText(scripts / "script.txt", script);
        o.args.push_back("--script");
        o.args.push_back((scripts / "script.txt").string());
    }
    o.args.insert(o.args.end(), args.begin(), args.end());
    o.timeoutSeconds = 120;
    // Repeated before each run because a test running as root may have added or replaced files
    // since the last one, and these would belong to root. Changing the owner keeps the permission
    // bits a case has set.
    Own(data.Path());
    if (!content.empty()) o.env.push_back({"GETAWAY_CONTENT_DIR", content.string()});
    if (geteuid() != 0) return Run(GETAWAY_BIN, o);
    // Built on the first call made as root and shared by the later ones; a run as an ordinary user
    // returns above and never builds it.
    static const PlayerCopy game;
    // Content passed by the caller was already put into the environment above and takes the place
    // of the shared copy.
    if (content.empty()) o.env.push_back({"GETAWAY_CONTENT_DIR", game.content.string()});
    // Goes in front of the game's arguments: setpriv reads its own options up to "--", then the
    // program and what to pass it. It replaces itself with the game, so the exit code and signal
    // in the result are the game's. Clearing the groups drops root's supplementary ones, which
    // could still open files.
    o.args.insert(o.args.begin(),
                  {"--reuid=65534", "--regid=65534", "--clear-groups", "--", game.bin.string()});
    return Run("/usr/bin/setpriv", o);
}

// Replaces only the named file and leaves any checksum list beside it as it was, which is how the
// cases below make a save disagree with its list.
void Write(const fs::path& p, const Bytes& b) {
    WriteText(p, std::string(b.begin(), b.end()));
}

// mt19937 gives the same sequence everywhere for the same seed, so a case damages its file with
// the same bytes on every run.
Bytes RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

// gems.bin 596 over a backup of 565, as two earlier runs of the game left them (with their
// checksum list).
void GemsFromEarlierRuns(const TempDir& data) {
    // The first run saves 565. The second adds 31, saves 565 + 31 = 596 and leaves the 565 as the
    // backup.
    for (int gems : {565, 31}) {
        auto r = RunAsPlayer(data, {"--run-for", "2.5"},
                             "2 console addgems " + std::to_string(gems) + "\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    // A fatal assertion only leaves this function, not the test that called it; HostileFiles
    // checks for that after its preparation step.
    ASSERT_EQ(ReadBytes(data / "Saves/gems.bin"), SaveBytes({0, 596}));
    ASSERT_EQ(ReadBytes(data / "Saves/gems.bin1"), SaveBytes({0, 565}));
}

// One way of spoiling the data folder: before() prepares it, the game plays the script, after()
// inspects what is left. An after() also gives back permissions that its before() took away.
struct HostileCase {
    const char* what;
    std::function<void(const TempDir&)> before;
    std::string script;
    int exitCode;
    std::vector<std::string> errLines;  // each found in stderr
    std::function<void(const TempDir&)> after;
};

// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.what;
}

class HostileFiles : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFiles, LoseNothingAndReportWhatWasNotSaved) {
    const HostileCase& c = GetParam();
    TempDir data;
    c.before(data);
    // Stops when an assertion inside before() failed, since the folder is then not in the state
    // the case describes.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    auto r = RunAsPlayer(data, {"--run-for", "3"}, c.script);
    // These checks do not end the test, so after() still runs and restores permissions even when
    // the run went wrong.
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    for (auto& line : c.errLines)
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
    c.after(data);
}

const fs::perms ALL = fs::perms::owner_all;

const HostileCase CASES[] = {
    {"UnreadableSaveIsNeverReplaced",
     [](const TempDir& d) {
         GemsFromEarlierRuns(d);
         // Taken away only after the two earlier runs, which need to read and replace the file.
         fs::permissions(d / "Saves/gems.bin", fs::perms::none);
     },
     "2 console addgems 7\n",
     1,
     {"Could not read save \"gems.bin\"",
      "Could not write save \"gems.bin\": the file in place cannot be read",
      "Could not save: gems.bin"},
     [](const TempDir& d) {
         fs::permissions(d / "Saves/gems.bin", ALL);
         // Still 596 and not 603: the 7 gems are lost with the failed save, but the file that
         // could not be read is untouched.
         EXPECT_EQ(ReadBytes(d / "Saves/gems.bin"), SaveBytes({0, 596}));
         EXPECT_EQ(ReadBytes(d / "Saves/gems.bin1"), SaveBytes({0, 565}));
     }},
    {"CutSaveIsReadFromItsBackupAndNeverBecomesIt",
     [](const TempDir& d) {
         GemsFromEarlierRuns(d);
         Bytes b = ReadBytes(d / "Saves/gems.bin");
         // Keeps 6 of the 8 bytes: the version is whole and the count is cut in half.
         Write(d / "Saves/gems.bin", Bytes(b.begin(), b.begin() + 6));
     },
     "2 console addgems 7\n",
     0,
     {"File \"gems.bin\" was damaged but a backup was used successfully"},
     [](const TempDir& d) {
         EXPECT_EQ(ReadBytes(d / "Saves/gems.bin"), SaveBytes({0, 572}));
         EXPECT_EQ(ReadBytes(d / "Saves/gems.bin1"), SaveBytes({0, 565}));
     }},
    {"RandomBytesOfTheRightLengthFailTheirChecksum",
     [](const TempDir& d) {
         GemsFromEarlierRuns(d);
         // Eight bytes, as long as a whole gems.bin, so the length gives nothing away and the
         // checksum list from the earlier runs has to catch it.
         Write(d / "Saves/gems.bin", RandomBytes(8, 7));
     },
     "2 console addgems 7\n",
     0,
     {"File \"gems.bin\" is damaged: it matches no checksum of \"gems.bin.sum\""},
     [](const TempDir& d) {
         EXPECT_EQ(ReadBytes(d / "Saves/gems.bin"), SaveBytes({0, 572}));
         EXPECT_EQ(ReadBytes(d / "Saves/gems.bin1"), SaveBytes({0, 565}));
     }},
    // Without a checksum list (files of older builds) the layout alone decides.
    {"NegativeVersionWithoutChecksumList",
     [](const TempDir& d) {
         // Both files are written by hand with no game run before, so no checksum list exists.
         Write(d / "Saves/gems.bin", SaveBytes({-1, 596}));
         Write(d / "Saves/gems.bin1", SaveBytes({0, 565}));
     },
     "2 console addgems 7\n",
     0,
     {"Save \"gems.bin\" has the negative version -1"},
     [](const TempDir& d) {
         EXPECT_EQ(ReadBytes(d / "Saves/gems.bin"), SaveBytes({0, 572}));
         EXPECT_EQ(ReadBytes(d / "Saves/gems.bin1"), SaveBytes({0, 565}));
     }},
    {"VersionNewerThanThisBuildWithoutChecksumList",
     [](const TempDir& d) {
         Write(d / "Saves/gems.bin", SaveBytes({1, 596}));
         Write(d / "Saves/gems.bin1", SaveBytes({0, 565}));
     },
     "2 console addgems 7\n",
     0,
     {"Save \"gems.bin\" has version 1, newer than this build writes (0)"},
     [](const TempDir& d) {
         EXPECT_EQ(ReadBytes(d / "Saves/gems.bin"), SaveBytes({0, 572}));
         EXPECT_EQ(ReadBytes(d / "Saves/gems.bin1"), SaveBytes({0, 565}));
     }},
    {"DamagedSaveWithoutGoodBackupIsNotKeptAsBackup",
     [](const TempDir& d) {
         Write(d / "Saves/gems.bin", SaveBytes({0}));  // the count is missing
         // Too short even for the four-byte version, so the backup cannot help either.
         Write(d / "Saves/gems.bin1", Bytes{0, 0});
     },
     "2 console addgems 7\n",
     0,
     {"Save \"gems.bin\" is cut short before its last value"},
     [](const TempDir& d) {
         EXPECT_EQ(ReadBytes(d / "Saves/gems.bin"), SaveBytes({0, 7}));
         // The old backup stays as it was, although it is useless too: a damaged main file is not
         // moved over it.
         EXPECT_EQ(ReadBytes(d / "Saves/gems.bin1"), (Bytes{0, 0}));
     }},
    {"RandomOffersFileIsRefused",
     [](const TempDir& d) {
         auto r = RunAsPlayer(d, {"--run-for", "2.5"});
         ASSERT_EQ(r.exitCode, 0) << r.err;
         // Copied while offers.bin is still good, so a valid backup stands beside the random bytes
         // written next.
         Write(d / "Saves/offers.bin1", ReadBytes(d / "Saves/offers.bin"));
         Write(d / "Saves/offers.bin", RandomBytes(4096, 11));
     },
     "2 console level 5\n",
     0,
     {"File \"offers.bin\" is damaged"},
     [](const TempDir& d) {
         Bytes backup = ReadBytes(d / "Saves/offers.bin1");
         EXPECT_EQ(backup.size(), 14u);
         EXPECT_EQ(ReadBytes(d / "Saves/offers.bin").size(), 14u);
     }},
    // The shop's file: what its backup holds is worn and kept; what only the damaged file
    // held is gone, and the damaged file never becomes the backup.
    {"CutSkinsFileIsReadFromItsBackup",
     [](const TempDir& d) {
         for (int skin : {2, 6}) {
             auto r = RunAsPlayer(d, {"--run-for", "2.5"},
                                  "2 console giveskin " + std::to_string(skin) + "\n");
             ASSERT_EQ(r.exitCode, 0) << r.err;
         }
         Bytes b = ReadBytes(d / "Saves/skins.bin");
         Write(d / "Saves/skins.bin", Bytes(b.begin(), b.end() - 3));
     },
     "2 console giveskin 7\n",
     0,
     {"File \"skins.bin\" was damaged but a backup was used successfully"},
     [](const TempDir& d) {
         const std::string now = ReadText(d / "Saves/skins.bin");
         EXPECT_NE(now.find("outfit-crimson"), std::string::npos);
         EXPECT_NE(now.find("paint-taxi"), std::string::npos);
         EXPECT_EQ(now.find("paint-cherry"), std::string::npos);
         const std::string backup = ReadText(d / "Saves/skins.bin1");
         EXPECT_NE(backup.find("outfit-crimson"), std::string::npos);
         EXPECT_EQ(backup.find("paint-cherry"), std::string::npos);
     }},
    {"UnreadableSettingsAreNeverRewritten",
     [](const TempDir& d) {
         WriteText(d / "settings.json",
                   R"({"language":"English","music":0,"notifications":0,"sound":0,"vibration":0})");
         fs::permissions(d / "settings.json", fs::perms::none);
     },
     "",
     1,
     {"Could not read", "settings.json", "Could not save: settings.json"},
     [](const TempDir& d) {
         fs::permissions(d / "settings.json", ALL);
         // The script is empty, so nothing in the play changes a setting, yet the run exits 1 and
         // the text must be the same byte for byte.
         EXPECT_EQ(ReadText(d / "settings.json"),
                   R"({"language":"English","music":0,"notifications":0,"sound":0,"vibration":0})");
         EXPECT_FALSE(fs::exists(d / "settings.json.bad"));
     }},
    {"DeeplyNestedSettingsAreMovedAsideOnce",
     [](const TempDir& d) {
         // The brackets balance, so only the depth is wrong. With 64 levels allowed, the 65th
         // bracket is the first refused, and it stands at byte 64 counted from 0.
         WriteText(d / "settings.json", std::string(100000, '[') + std::string(100000, ']'));
     },
     "",
     0,
     {"is unreadable (nested deeper than 64 levels at byte 64)"},
     [](const TempDir& d) {
         // All 200000 bytes are kept in the file moved aside, while a new settings.json with the
         // sound on takes its place.
         EXPECT_EQ(ReadText(d / "settings.json.bad").size(), 200000u);
         EXPECT_NE(ReadText(d / "settings.json").find("\"sound\": 1"), std::string::npos);
     }},
    // One line says what happened; the store is kept aside whole, not parsed as empty.
    {"UnreadableNotificationStoreIsKeptAside",
     [](const TempDir& d) {
         WriteText(d / "local-notifications.json", StoreOfEntries(3));
         fs::permissions(d / "local-notifications.json", fs::perms::none);
     },
     "",
     0,
     {"local-notifications.json cannot be read (Permission denied); kept as "
      "local-notifications.json.unreadable and replaced by an empty store"},
     [](const TempDir& d) {
         fs::permissions(d / "local-notifications.json.unreadable", ALL);
         EXPECT_EQ(ReadText(d / "local-notifications.json.unreadable"), StoreOfEntries(3));
         EXPECT_NE(ReadText(d / "local-notifications.json").find("\"version\": 1"),
                   std::string::npos);
     }},
    {"HugeNotificationStoreIsRefusedUnread",
     [](const TempDir& d) { WriteText(d / "local-notifications.json", StoreOfEntries(20000)); },
     "",
     0,
     {"local-notifications.json cannot be read (is 5228946 bytes, over the limit of 4 MiB)"},
     [](const TempDir& d) {
         EXPECT_EQ(fs::file_size(d / "local-notifications.json.unreadable"), 5228946u);
     }},
    // Caches an older build may have left: said once, ignored, never read whole.
    {"DeeplyNestedRemoteConfigCacheIsIgnored",
     [](const TempDir& d) {
         WriteText(d / "remote_config.json", R"({"values": {"a": )" + std::string(30000, '[') +
                                                 std::string(30000, ']') + "}}");
     },
     "",
     0,
     {"Remote configuration: remote_config.json ignored: cache is unreadable (nested deeper "
      "than 64 levels at byte 79)"},
     [](const TempDir& d) { EXPECT_EQ(fs::file_size(d / "remote_config.json"), 60019u); }},
    {"HugeRemoteConfigCacheIsIgnoredUnread",
     [](const TempDir& d) {
         WriteText(d / "remote_config.json", "");
         fs::resize_file(d / "remote_config.json", 1800240065u);  // sparse: no disk used
     },
     "",
     0,
     {"Remote configuration: remote_config.json ignored: is 1800240065 bytes, over the limit "
      "of 66 KiB"},
     [](const TempDir& d) { EXPECT_EQ(fs::file_size(d / "remote_config.json"), 1800240065u); }},
    {"SavesFolderIsAFile",
     [](const TempDir& d) { WriteText(d / "Saves", "not a folder"); },
     "2 console addgems 7\n",
     1,
     {"Could not save: ads.bin, challenges.bin, gems.bin, helvix.bin, keys.bin, "
      "notifications.bin, offers.bin, progress.bin, retention.bin, score.bin, session.bin, "
      "skins.bin"},
     [](const TempDir& d) { EXPECT_EQ(ReadText(d / "Saves"), "not a folder"); }},
    {"ReadOnlyDataFolder",
     [](const TempDir& d) {
         GemsFromEarlierRuns(d);
         Own(d.Path());
         // Read and enter only: the saves can still be loaded, but no file can be created or
         // renamed in the folder.
         fs::permissions(d / "Saves", fs::perms::owner_read | fs::perms::owner_exec);
         fs::permissions(d.Path(), fs::perms::owner_read | fs::perms::owner_exec);
     },
     "2 console addgems 7\n",
     1,
     {"Could not write save \"gems.bin\"", "Could not save: ads.bin, gems.bin"},
     [](const TempDir& d) {
         fs::permissions(d.Path(), ALL);
         fs::permissions(d / "Saves", ALL);
         EXPECT_EQ(ReadBytes(d / "Saves/gems.bin"), SaveBytes({0, 596}));
         EXPECT_EQ(ReadBytes(d / "Saves/gems.bin1"), SaveBytes({0, 565}));
     }},
};

// Each case's name becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HostileFiles, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.what); });

// Two earlier runs that leave every save kind off its first-launch contents, each with a
// whole backup (a kind written once a run gets its file copied, which its checksum list
// already trusts).
void EveryKindFromEarlierRuns(const TempDir& data, const std::vector<std::string>& kinds) {
    const char* days[] = {"2026-01-03T10:00:00", "2026-01-04T10:00:00"};
    for (int run = 0; run < 2; ++run) {
        auto r = RunAsPlayer(
            data,
            {"--run-for", "40", "--autoplay", "--seed", std::to_string(run + 1), "--clock",
             days[run]},
            "2 console addgems 56\n2 console giveskin " + std::to_string(run + 2) + "\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    for (auto& kind : kinds) {
        const fs::path main = data / ("Saves/" + kind), backup = data / ("Saves/" + kind + "1");
        ASSERT_TRUE(fs::exists(main)) << kind;
        if (!fs::exists(backup)) fs::copy_file(main, backup);
    }
}

void CopyFolder(const TempDir& from, const TempDir& to) {
    fs::copy(from.Path(), to.Path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// The file and its backup after a run over `data`.
std::pair<Bytes, Bytes> RunAndRead(const TempDir& data, const std::string& kind,
                                   std::string* err = nullptr) {
    auto r = RunAsPlayer(data, {"--run-for", "3", "--seed", "3"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (err) *err = r.err;
    return {ReadBytes(data / ("Saves/" + kind)), ReadBytes(data / ("Saves/" + kind + "1"))};
}

class MissingSave : public ::testing::TestWithParam<const char*> {};

// A missing save whose backup is whole is read from the backup, exactly as if the backup had
// been the file: the run leaves the same file and backup as such a run, never a fresh start
// that then replaces the backup.
TEST_P(MissingSave, IsReadFromItsBackup) {
    const std::string kind = GetParam();
    TempDir earlier;
    EveryKindFromEarlierRuns(earlier, {kind});
    ASSERT_FALSE(HasFatalFailure());
    TempDir missing, asBackup, fresh;
    CopyFolder(earlier, missing);
    CopyFolder(earlier, asBackup);
    CopyFolder(earlier, fresh);
    fs::remove(missing / ("Saves/" + kind));
    fs::copy_file(asBackup / ("Saves/" + kind + "1"), asBackup / ("Saves/" + kind),
                  fs::copy_options::overwrite_existing);
    fs::remove(fresh / ("Saves/" + kind));
    fs::remove(fresh / ("Saves/" + kind + "1"));

    std::string err;
    const auto got = RunAndRead(missing, kind, &err);
    EXPECT_NE(err.find("File \"" + kind + "\" was missing but a backup was used successfully"),
              std::string::npos)
        << err;
    const auto expected = RunAndRead(asBackup, kind);
    EXPECT_EQ(got.first, expected.first) << kind;
    EXPECT_EQ(got.second, expected.second) << kind << "'s backup";
    // Whether this case can tell the backup's values from a first launch at all: the
    // catalogue's file holds only what a server sent, so it starts the same either way; the
    // offers' first try is at level 4, where the player stands, and a first launch's values
    // move on to the backup's at once.
    if (kind != "helvix.bin" && kind != "offers.bin") {
        EXPECT_NE(RunAndRead(fresh, kind), expected) << kind;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, MissingSave,
                         ::testing::Values("challenges.bin", "gems.bin", "helvix.bin", "keys.bin",
                                           "notifications.bin", "offers.bin", "progress.bin",
                                           "retention.bin", "score.bin", "session.bin", "skins.bin",
                                           "test.bin"),
                         [](const auto& info) {
                             std::string n = info.param;
                             return n.substr(0, n.find('.'));
                         });

// The player's exact report: gems 95 over a backup of 56, the file removed, then a minute of
// play starts from 56 and keeps it as the backup.
TEST(MissingSaveAutoplay, StartsFromTheBackupAndKeepsIt) {
    TempDir data;
    for (int gems : {56, 39}) {
        auto r = RunAsPlayer(data, {"--run-for", "2.5"},
                             "2 console addgems " + std::to_string(gems) + "\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    ASSERT_EQ(ReadBytes(data / "Saves/gems.bin1"), SaveBytes({0, 56}));
    fs::remove(data / "Saves/gems.bin");
    auto r = RunAsPlayer(data, {"--run-for", "60", "--autoplay"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Bytes gems = ReadBytes(data / "Saves/gems.bin"),
                backup = ReadBytes(data / "Saves/gems.bin1");
    ASSERT_EQ(gems.size(), 8u);
    ASSERT_EQ(backup.size(), 8u);
    int32_t now = 0, before = 0;
    std::memcpy(&now, gems.data() + 4, 4);
    std::memcpy(&before, backup.data() + 4, 4);
    EXPECT_GT(now, 56);
    EXPECT_GE(before, 56);
}

// A file kept aside never replaces one kept aside before: each damaged version stays, under
// the next free numbered name.
TEST(KeptAside, EachDamagedVersionGetsItsOwnName) {
    struct Case {
        const char* file;   // under the data folder
        const char* aside;  // the suffix of the first kept-aside name
        const char* sums;   // checked when present: cleared, so a foreign file is trusted
    };
    const Case cases[] = {
        {"settings.json", ".bad", ""},
        {"local-notifications.json", ".unreadable", ""},
        {"Saves/session.bin", ".unreadable", "Saves/session.bin"},
        {"Saves/retention.bin", ".unreadable", "Saves/retention.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir data;
        const std::string versions[] = {"first damaged {", "second damaged {", "third damaged {"};
        for (const std::string& bytes : versions) {
            if (*c.sums) {
                std::error_code ec;
                fs::remove(data / (std::string(c.sums) + ".sum"), ec);
                fs::remove(data / (std::string(c.sums) + "1"), ec);
            }
            WriteText(data / c.file, bytes);
            auto r = RunAsPlayer(data, {"--run-for", "2"});
            ASSERT_EQ(r.exitCode, 0) << r.err;
        }
        const std::string first = (data / c.file).string() + c.aside;
        EXPECT_EQ(ReadText(first), versions[0]);
        EXPECT_EQ(ReadText(first + ".2"), versions[1]);
        EXPECT_EQ(ReadText(first + ".3"), versions[2]);
        EXPECT_FALSE(fs::exists(first + ".4"));
    }
}

// The player is told on screen, once, however many saves fail.
TEST(SaveFailures, AreShownOnScreenOnce) {
    TempDir data;
    WriteText(data / "Saves", "not a folder");
    auto r = RunAsPlayer(data, {"--run-for", "5"},
                         "2 console addgems 7\n2.5 dump-ui\n2.6 click MessageBox/Box/OkButton\n"
                         "3 console addgems 7\n4 dump-ui\n");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // Splits the output at the second dump. The box must appear before this point, at 2.5 s, and
    // not after it, though gems were added again at 3 s once the box had been closed.
    auto dumps = r.out.find("dump-ui t=4");
    ASSERT_NE(dumps, std::string::npos) << r.out;
    // The quote is left open on purpose of matching a prefix: only the start of the message is
    // compared.
    const std::string box =
        "ui MessageBox/Box/Text input=0 rect=210,900,660,300 text=\"Your progress";
    EXPECT_NE(r.out.substr(0, dumps).find(box), std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(dumps).find("ui MessageBox"), std::string::npos) << r.out;
}

// Shipped content the player's account may not read is a content error naming the file,
// not a crash.
TEST(UnreadableContent, IsAContentErrorNamingTheFile) {
    TempDir data, shipped;
    const fs::path content = shipped / "content";
    // A real copy of its own, because its permissions are changed below and PlayerCopy's content
    // serves the other runs of this process.
    fs::copy(GETAWAY_CONTENT, content, fs::copy_options::recursive);
    fs::permissions(content / "Config", fs::perms::none);
    auto r = RunAsPlayer(data, {"--run-for", "1"}, "", content);
    // Restored before any check so that the temporary folder can be removed whatever the outcome.
    fs::permissions(content / "Config", fs::perms::owner_all);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("content error: " + (content / "Config").string()), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
}

// A second process on the same folder would overwrite the first one's saves.
TEST(DataFolderLock, SecondProcessIsRefusedAndAKilledHolderReleasesIt) {
    TempDir data;
    int fd = open((data / ".lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // The test itself plays the first process. LOCK_NB makes a lock that is already held fail at
    // once instead of hanging the test.
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    auto r = RunAsPlayer(data, {"--run-for", "1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("another getaway process is using the data folder"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(data / "Saves")) << "the second process wrote nothing";
    // Closing the descriptor drops the lock, so the next game can take the folder.
    close(fd);

    // Held by a game that is then killed: the kernel lets go of it.
    ProcessOptions o;
    // Without --run-for the game gets no end time, so it still holds the folder when the second
    // one tries.
    o.args = {"--headless", "--data-dir", data.Path().string(), "--fps", "1"};
    auto holder = Process::Spawn(GETAWAY_BIN, o);
    ASSERT_TRUE(holder->Started());
    // It writes its saves only once it holds the folder; waited for however loaded the
    // machine is (a few seconds were once not enough under a parallel build).
    for (int i = 0; i < 6000 && !fs::exists(data / "Saves/gems.bin") && holder->Running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The loop gives up after 6000 waits of 20 ms, two minutes, or as soon as the game ends by
    // itself; this tells success from either.
    ASSERT_TRUE(fs::exists(data / "Saves/gems.bin")) << "the first game never wrote its saves";
    r = RunAsPlayer(data, {"--run-for", "1"});
    EXPECT_EQ(r.exitCode, 1) << "while the first runs";
    holder->Kill(SIGKILL);
    // Waits for the killed process to be gone, so its lock is released before the next run asks
    // for it.
    holder->Result();
    // The .lock file may still lie there; what refuses a second process is the lock held on it,
    // not its presence.
    r = RunAsPlayer(data, {"--run-for", "1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace

namespace {

// What a hostile user types: each is refused with exit 2 and one line that says what was
// wrong, quoting at most the one length error lines cut values at.
struct HostileLine {
    const char* what;
    bool notifyTool;  // getaway-notify instead of the game
    std::vector<std::string> args;
    std::string script;  // fed as --script - when not empty
    std::string expected;
};

void PrintTo(const HostileLine& c, std::ostream* os) {
    *os << c.what;
}

class HostileCommandLine : public ::testing::TestWithParam<HostileLine> {};

TEST_P(HostileCommandLine, IsRefusedInOneShortLine) {
    const HostileLine& c = GetParam();
    TempDir data;
    ProcessOptions o;
    o.env.push_back({"TZ", "Europe/Berlin"});
    o.args = {"--data-dir", data.Path().string()};
    if (!c.notifyTool) o.args.insert(o.args.begin(), "--headless");
    o.args.insert(o.args.end(), c.args.begin(), c.args.end());
    if (!c.script.empty()) {
        o.args.insert(o.args.end(), {"--script", "-", "--run-for", "1"});
        o.stdinText = c.script;
    }
    auto r = testsupport::Run(c.notifyTool ? GETAWAY_NOTIFY_BIN : GETAWAY_BIN, o);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    const std::string first = r.err.substr(0, r.err.find('\n'));
    EXPECT_NE(first.find(c.expected), std::string::npos) << r.err;
    // The notification tool adds its usage text below the line; the game nothing.
    if (!c.notifyTool) {
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    }
    EXPECT_LT(first.size(), 400u) << "the line quotes too much of its input";
    EXPECT_FALSE(fs::exists(data / "Saves")) << "a refused run writes nothing";
}

const std::string LONG(10000, '7');

const HostileLine LINES[] = {
    {"NoTriesOfThePlayerModel",
     false,
     {"--check-levels", "--seeds", "0"},
     "",
     "--seeds expects a whole number of tries from 1 to 1000, got \"0\""},
    {"HexJobs", false, {"--check-levels", "--jobs", "0x10"}, "", "--jobs expects"},
    {"HexAimNoise", false, {"--check-levels", "--aim-noise", "0x10"}, "", "--aim-noise expects"},
    {"LeadingSpace", false, {"--check-levels", "--jobs", " 5"}, "", "got \" 5\""},
    {"ExponentRunFor", false, {"--run-for", "1e3"}, "", "--run-for expects seconds"},
    {"PlusFps", false, {"--fps", "+30"}, "", "--fps expects an integer from 1 to 1000"},
    {"HexScriptTime", false, {}, "0x10 quit\n", "stdin:1: expected a time in seconds"},
    {"SpacedScriptCoordinate", false, {}, "1 tap 0x20 5\n", "stdin:1: tap expects X Y"},
    {"SkippedLocalTime",
     false,
     {"--clock", "2026-03-29T02:30:00"},
     "",
     "--clock \"2026-03-29T02:30:00\" does not exist in local time"},
    {"SignedClockField",
     false,
     {"--clock", "2026-+3-29T10:30:00"},
     "",
     "--clock expects YYYY-MM-DDTHH:MM:SS"},
    {"LongOptionValue", false, {"--jobs", LONG}, "", "--jobs expects"},
    {"LongCheckerValue", false, {"--check-levels", "--jobs", LONG}, "", "got \"777"},
    {"LongScriptTime", false, {}, LONG + " quit\n", "stdin:1: expected a time"},
    {"LongConfigValue",
     false,
     {"--config", "AppConfig.ads=" + std::string(65000, 'x')},
     "",
     "AppConfig.ads expects a boolean"},
    {"LongConfigField",
     false,
     {"--config", "AppConfig." + LONG + "=1"},
     "",
     "--config: AppConfig has no field \"777"},
    {"LongConfigAsset",
     false,
     {"--config", LONG + ".x=1"},
     "",
     "--config: no configuration asset named \"777"},
    {"LongDataDir", false, {"--data-dir", "/proc/" + LONG}, "", "--data-dir \"/proc/777"},
    {"NotifySkippedLocalTime",
     true,
     {"deliver-due", "--at", "2026-03-29T02:30:00"},
     "",
     "--at \"2026-03-29T02:30:00\" does not exist in local time"},
    {"NotifyDataDirIsAFile",
     true,
     {"--data-dir", "/dev/null", "list"},
     "",
     "--data-dir expects a folder, \"/dev/null\" is not one"},
    {"NotifySpacedId", true, {"open", " 5"}, "", "open expects a notification id"},
    {"NotifyHexId", true, {"open", "0x5"}, "", "open expects a notification id"},
    {"NotifyLongId", true, {"open", LONG}, "", "open expects a notification id"},
};

INSTANTIATE_TEST_SUITE_P(Cases, HostileCommandLine, ::testing::ValuesIn(LINES),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
