#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/FileWriteWorker.h"

// A versioned sequence of typed values in one small binary file under
// "<persistent>/Saves". Little-endian numbers, text as a 7-bit length prefix plus UTF-8,
// a leading 32-bit version. Reads come back in write order, each with a fallback.
class GameSave {
public:
    enum class Type { READ = 0, WRITE = 1 };

    static constexpr const char* SAVES_FOLDER = "Saves";
    static constexpr char BACKUP_SUFFIX = '1';

    // WRITE: writes `version` at once. READ: pass -1; the version comes from the file.
    GameSave(Type type, int32_t version);

    // A single file name: not empty, no folder separators, not "." or "..".
    static bool IsValidName(std::string_view name);
    static std::filesystem::path GetDirectory();
    static std::filesystem::path GetPath(const std::string& name);
    static std::filesystem::path GetBackupPath(const std::string& name);
    // The checksum list beside the file ("gems.bin.sum"), see engine::FileSums.
    static std::filesystem::path SumsPath(const std::string& name);
    // The file is there, or it is missing and its backup holds a whole version (which Load
    // then reads and puts back).
    static bool Exists(const std::string& name);
    // Removes the file, its backup and its checksum list.
    static void Delete(const std::string& name);
    // Copies the file over its backup, the same atomic way as a save. False on failure.
    static bool CreateBackup(const std::string& name);
    // Queues the atomic write of `data` (keeping the previous contents as the backup) on
    // `worker`; the caller polls the result.
    // `previousDamaged`: the contents in place were found damaged and are not kept as backup.
    static std::shared_future<engine::FileWriteResult> SaveAsync(engine::FileWriteWorker& worker,
                                                                 const std::string& name,
                                                                 std::vector<uint8_t> data,
                                                                 bool previousDamaged = false);
    // Loads `name` and hands the save to `read`. When what was read is not whole (cut short
    // before its last value, a negative version, a version newer than `currentVersion`), it
    // is treated like an empty file: `read` runs again over the backup, and failing that over
    // nothing (every value its fallback). The save queue never keeps such a file as backup.
    static void LoadChecked(const std::string& name, int32_t currentVersion,
                            const std::function<void(GameSave&)>& read);

    // READ only: reads the whole file, then the version.
    void Load(const std::string& name);
    // READ only: the backup of `name` alone; false (logged) when it is missing or damaged.
    bool LoadBackup(const std::string& name);
    // READ only: the same over bytes already in memory.
    void LoadBytes(std::vector<uint8_t> bytes);
    // A value could not be read (past the end of the data or malformed).
    bool Failed() const { return failed_; }
    // The file itself was damaged or unreadable; what was read (if anything) is the backup's.
    bool FileWasDamaged() const { return damaged_; }
    bool UsedBackup() const { return usedBackup_; }

    Type GetType() const { return type_; }
    int32_t GetVersion() const { return version_; }
    bool HasReader() const { return reader_.has_value(); }
    // Bytes not yet read; 0 without reader.
    size_t Remaining() const;

    int32_t ReadInt(int32_t fallback);
    bool ReadBool(bool fallback);
    int64_t ReadLong(int64_t fallback);
    std::string ReadString(const std::string& fallback);

    void WriteInt(int32_t value);
    void WriteBool(bool value);
    void WriteLong(int64_t value);
    // Text that is not valid UTF-8 is refused, and the whole save with it.
    void WriteString(std::string_view value);

    // WRITE only: hands a copy of the bytes to the save queue.
    void Save(std::string_view name);
    // The WRITE buffer.
    const std::vector<uint8_t>& GetData() const { return data_; }

    // Length prefix: 7 bits a byte, least significant group first.
    static void AppendLengthPrefix(std::vector<uint8_t>& out, uint32_t value);

private:
    struct Reader {
        std::vector<uint8_t> bytes;
        size_t pos = 0;
    };
    // Each false return carries the reason and leaves the reader at the end.
    bool Take(size_t count, const uint8_t*& out, std::string& error);
    template <class T>
    bool ReadFixed(T& out, std::string& error);
    bool ReadText(std::string& out, std::string& error);
    // The fallback without reader; otherwise the value, or the fallback with the reason logged.
    template <class T, class Read>
    T ReadOr(T fallback, Read read);
    bool CanRead() const { return type_ == Type::READ && reader_; }
    bool CanWrite() const;
    template <class T>
    void AppendFixed(T value);

    Type type_;
    int32_t version_ = 0;
    std::vector<uint8_t> data_;
    std::optional<Reader> reader_;
    bool refused_ = false;  // a value could not be written; Save does nothing
    bool failed_ = false;
    bool damaged_ = false;
    bool usedBackup_ = false;
};
