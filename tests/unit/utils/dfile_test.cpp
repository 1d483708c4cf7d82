/*
 * Runs the DFile helpers against a temporary folder tree, with a content folder for packaged files
 * and a data folder for writable ones. The fixture points the shared engine::DataPaths at these
 * two folders and puts the earlier values back after each test. Files are planted and read back
 * through testsupport rather than DFile, so DFile's answers are held against what is on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/log/Log.h"
#include "engine/storage/DataPaths.h"
#include "framework/core/Utils/DFile.h"
#include "support/GameRun.h"

namespace fs = std::filesystem;
using Utils::DFile;

namespace {

class DFileTest : public ::testing::Test {
protected:
    // The old folders are saved before the new ones are set; the other way round, TearDown would
    // restore this test's own temporary paths.
    void SetUp() override {
        fs::create_directories(root_ / "content");
        fs::create_directories(root_ / "data");
        oldContent_ = engine::DataPaths::Content();
        oldPersistent_ = engine::DataPaths::Persistent();
        engine::DataPaths::SetContent(root_ / "content");
        engine::DataPaths::SetPersistent(root_ / "data");
    }
    void TearDown() override {
        engine::DataPaths::SetContent(oldContent_);
        engine::DataPaths::SetPersistent(oldPersistent_);
    }
    static void Put(const fs::path& p, const std::string& bytes) {
        testsupport::WriteText(p, bytes);
    }
    static std::string Get(const fs::path& p) { return testsupport::ReadText(p); }
    // Must stay above root_: members are initialised in the order they are declared, and root_
    // calls data_.Path().
    testsupport::TempDir data_;
    const fs::path root_ = data_.Path();
    fs::path oldContent_, oldPersistent_;
};

TEST_F(DFileTest, PathsJoinTheFolders) {
    EXPECT_EQ(DFile::GetStreamingDataPath("Helvix/ad.mp4"),
              (root_ / "content").string() + "/Helvix/ad.mp4");
    EXPECT_EQ(DFile::GetPersistentDataPath("a/b"), (root_ / "data").string() + "/a/b");
}

TEST_F(DFileTest, PackagedFilesAreReadWhole) {
    // The length is passed because the first byte is zero; without it the string would end there
    // and be empty.
    std::string bytes("\x00\x01png\xFF", 6);
    Put(root_ / "content" / "Icon.jpg", bytes);
    EXPECT_TRUE(DFile::StreamingAssetExists("Icon.jpg"));
    EXPECT_EQ(DFile::ReadStreamingAsset("Icon.jpg"), bytes);
    EXPECT_FALSE(DFile::StreamingAssetExists("Missing.jpg"));
    EXPECT_EQ(DFile::ReadStreamingAsset("Missing.jpg"), "");
    fs::create_directories(root_ / "content" / "Folder");
    EXPECT_FALSE(DFile::StreamingAssetExists("Folder"));  // a folder is not a readable file
}

TEST_F(DFileTest, ExistenceCheckCreatesTheFoldersBeforeTheLastPart) {
    EXPECT_FALSE(DFile::PersistentDataExists("a/b/c"));
    EXPECT_TRUE(fs::is_directory(root_ / "data" / "a" / "b"));
    EXPECT_FALSE(fs::exists(root_ / "data" / "a" / "b" / "c"));
}

TEST_F(DFileTest, WriteReplacesDeleteRemoves) {
    EXPECT_TRUE(DFile::WritePersistentData("SharePictures/Icon.jpg", "one"));
    EXPECT_TRUE(DFile::WritePersistentData("SharePictures/Icon.jpg", "two"));
    EXPECT_EQ(Get(root_ / "data" / "SharePictures" / "Icon.jpg"), "two");
    // True does not prove that anything was written, so an empty string cannot be used to truncate
    // a file.
    EXPECT_TRUE(DFile::WritePersistentData("SharePictures/Icon.jpg", ""));  // empty: untouched
    EXPECT_EQ(Get(root_ / "data" / "SharePictures" / "Icon.jpg"), "two");
    DFile::DeletePersistentData("SharePictures/Icon.jpg");
    EXPECT_FALSE(DFile::PersistentDataExists("SharePictures/Icon.jpg"));
    // Has no assertion of its own: it passes as long as deleting an absent file does not throw or
    // crash.
    DFile::DeletePersistentData("SharePictures/Icon.jpg");  // already gone
}

TEST_F(DFileTest, CopyOnlyWhenMissingAndReadable) {
    Put(root_ / "content" / "Helvix" / "ad1", "video");
    DFile::CopyFromStreamingToPersistent("Helvix/ad1", "Helvix/ad1");
    EXPECT_EQ(Get(root_ / "data" / "Helvix" / "ad1"), "video");
    // The source now differs from the copy, so the next call shows whether it skips or overwrites.
    Put(root_ / "content" / "Helvix" / "ad1", "newer");
    DFile::CopyFromStreamingToPersistent("Helvix/ad1", "Helvix/ad1");
    EXPECT_EQ(Get(root_ / "data" / "Helvix" / "ad1"), "video");  // an existing copy stays
    DFile::CopyFromStreamingToPersistent("Helvix/none", "Helvix/none");
    EXPECT_FALSE(fs::exists(root_ / "data" / "Helvix" / "none"));
}

// Paths are joined to a data folder; one that climbs out of it is refused, not followed.
TEST_F(DFileTest, PathsLeavingTheFolderAreRefused) {
    // Lies beside content and data, so "../secret" would reach it from either folder if it were
    // followed.
    Put(root_ / "secret", "do not read");
    engine::LogCapture log;
    for (const std::string bad : {"../secret", "a/../../secret", "/etc/passwd", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DFile::StreamingAssetExists(bad));
        EXPECT_EQ(DFile::ReadStreamingAsset(bad), "");
        EXPECT_FALSE(DFile::PersistentDataExists(bad));
        EXPECT_FALSE(DFile::WritePersistentData(bad, "x"));
        DFile::DeletePersistentData(bad);
    }
    EXPECT_EQ(Get(root_ / "secret"), "do not read");
    // Four bad paths times five calls, with one error logged for each call, gives 20.
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "leaves its data folder"), 20);
    // Two dots inside a name are not a step to the parent folder, so looking for ".." anywhere in
    // the text would refuse too much.
    EXPECT_TRUE(DFile::IsContainedPath("a/b..c/d"));
}

}  // namespace
