/*
 * Reads and writes save files made of a 32-bit version followed by bare values, low byte first. A
 * WRITE instance gathers bytes in data_ and Save passes them to the save manager; a READ instance
 * loads a file, checks it against its checksum list, turns to the backup if needed, and hands the
 * values out one by one. Nothing in the bytes names or types a value, so reads must follow the
 * order and types of the writes. LoadChecked ties this together for an owner, trying the file,
 * then the backup, then plain fallbacks.
 */
#include "framework/core/Internal/GameSave.h"

#include <cstring>
#include <system_error>

#include "engine/log/Log.h"
#include "engine/storage/DataPaths.h"
#include "engine/storage/FileSums.h"
#include "framework/core/Internal/GameSaveManager.h"

namespace fs = std::filesystem;
using engine::Log;

namespace {

// Each prefix byte carries 7 bits of the length: four bytes would hold only 28 bits, five hold 35.
constexpr size_t MAX_PREFIX_BYTES = 5;  // enough for any 32-bit length

std::string Quoted(std::string_view name) {
    std::string q;
    q.reserve(name.size() + 2);
    q.append(1, '"').append(name).append(1, '"');
    return q;
}

// Length of the valid UTF-8 sequence at s[i] (1 to 4), or 0 with `bad` set to the number of
// bytes that form the invalid part. Overlong forms, surrogates and values above U+10FFFF are
// invalid.
size_t Utf8SequenceAt(std::string_view s, size_t i, size_t& bad) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return 1;
    size_t need = 0;
    // The range allowed for the second byte only; some lead bytes narrow it. E0 80 80 is overlong
    // and fails because 80 is below A0; ED A0 80 would be the surrogate U+D800 and fails because
    // A0 is above 9F.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
    } else if (c == 0xE0) {
        need = 2, lo = 0xA0;
    } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
        need = 2;
    } else if (c == 0xED) {
        need = 2, hi = 0x9F;
    } else if (c == 0xF0) {
        need = 3, lo = 0x90;
    } else if (c >= 0xF1 && c <= 0xF3) {
        need = 3;
    } else if (c == 0xF4) {
        need = 3, hi = 0x8F;
    } else {
        // Stray continuation bytes (80 to BF), C0, C1 and F5 to FF cannot start a sequence, so
        // just this one byte is given up.
        bad = 1;
        return 0;
    }
    for (size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) {
            bad = k;
            return 0;
        }
        auto b = static_cast<unsigned char>(s[i + k]);
        // The offending byte is not counted in `bad`, since it may start a sequence of its own.
        if (b < lo || b > hi) {
            bad = k;
            return 0;
        }
        lo = 0x80, hi = 0xBF;
    }
    return need + 1;
}

bool IsValidUtf8(std::string_view s) {
    for (size_t i = 0, bad = 0; i < s.size();) {
        size_t n = Utf8SequenceAt(s, i, bad);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Invalid parts become U+FFFD, so text read from a damaged file can always be saved again.
std::string ToValidUtf8(std::string_view s) {
    if (IsValidUtf8(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    for (size_t i = 0, bad = 0; i < s.size();) {
        size_t n = Utf8SequenceAt(s, i, bad);
        if (n > 0) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            // One replacement for each invalid part, not for each byte: E2 82 41 becomes U+FFFD
            // followed by A. The replacement takes three bytes, so the result can be longer than
            // the input.
            out.append("\xEF\xBF\xBD");
            i += bad;
        }
    }
    return out;
}

}  // namespace

GameSave::GameSave(Type type, int32_t version) : type_(type) {
    if (type_ == Type::WRITE) {
        // A version that does not suit the type is only logged; the instance is built either way.
        if (version < 0)
            Log::Error("You should provide a valid version number for a WRITE game save file");
        version_ = version;
        data_.reserve(64);
        // The version has to be the first four bytes, because LoadBytes takes it from there before
        // any value is read.
        AppendFixed(version);
    } else if (version >= 0) {
        Log::Error("You should not provide a version number for a READ game save file");
    }
    // The error code keeps a failure from throwing. A folder that already exists is no error.
    std::error_code ec;
    fs::create_directories(GetDirectory(), ec);
    if (ec) Log::Error("Could not create the saves folder: " + ec.message());
}

// The name is joined to the saves folder, so a separator or a dot-dot name could lead out of it,
// and a NUL would end the path early in system calls.
bool GameSave::IsValidName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // A plain loop: find_first_of calls memchr once per character, and this runs per save.
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

fs::path GameSave::GetDirectory() {
    return engine::DataPaths::Persistent() / SAVES_FOLDER;
}

// Joins without checking the name; Exists, Delete, CreateBackup, Load and LoadBackup call
// IsValidName first.
fs::path GameSave::GetPath(const std::string& name) {
    return GetDirectory() / name;
}

fs::path GameSave::GetBackupPath(const std::string& name) {
    return GetDirectory() / (name + BACKUP_SUFFIX);
}

// One list serves both the file and its backup: the backup's bytes are checked against the same
// sums as the file's.
fs::path GameSave::SumsPath(const std::string& name) {
    return engine::FileSums::ListPath(GetPath(name));
}

namespace {
// The backup's bytes when it holds a whole version (non-empty, on the checksum list).
bool WholeBackup(const std::string& name, const std::optional<std::vector<uint64_t>>& sums,
                 std::string& bytes, bool& exists, std::string& why) {
    const bool read = engine::ReadExistingFile(GameSave::GetBackupPath(name), bytes, exists, &why);
    return read && exists && !bytes.empty() && engine::FileSums::Matches(sums, bytes);
}
}  // namespace

// Only the presence of the file counts, not its content: an empty or damaged one also answers
// true, and Load sorts that out.
bool GameSave::Exists(const std::string& name) {
    if (!IsValidName(name)) return false;
    std::error_code ec;
    if (fs::exists(GetPath(name), ec)) return true;
    // A missing file with a whole backup is not a first launch: Load reads the backup.
    std::string bytes, why;
    bool exists = false;
    return WholeBackup(name, engine::FileSums::Read(SumsPath(name)), bytes, exists, why);
}

void GameSave::Delete(const std::string& name) {
    if (!IsValidName(name)) return;
    // The backup and the list go too: a deleted save must not come back from its backup.
    std::error_code ec;
    // Each path is removed on its own, so one that is missing does not keep the others from going.
    for (const fs::path& p : {GetPath(name), GetBackupPath(name), SumsPath(name)})
        fs::remove(p, ec);
}

bool GameSave::CreateBackup(const std::string& name) {
    if (!IsValidName(name)) return false;
    std::string bytes, why;
    bool exists = false;
    if (engine::ReadExistingFile(GetPath(name), bytes, exists, &why)) {
        // With no file, or an empty one, there is nothing to back up. That counts as success and
        // leaves an existing backup untouched.
        if (!exists || bytes.empty()) return true;
        // Only bytes that match the list may replace the backup; otherwise a damaged file would
        // overwrite the last whole version.
        if (!engine::FileSums::Matches(engine::FileSums::Read(SumsPath(name)), bytes))
            why = "the file is damaged";
        else if (engine::WriteFileAtomic(GetBackupPath(name), bytes, &why))
            return true;
    }
    Log::Error("Could not back up " + Quoted(name) + ": " + why);
    return false;
}

// Touches no state of an instance: the worker gets the paths and the data by value, and the
// outcome comes through the future.
std::shared_future<engine::FileWriteResult> GameSave::SaveAsync(engine::FileWriteWorker& worker,
                                                                const std::string& name,
                                                                std::vector<uint8_t> data,
                                                                bool previousDamaged) {
    return worker.Submit(
        {GetPath(name), std::move(data), GetBackupPath(name), SumsPath(name), previousDamaged});
}

void GameSave::Load(const std::string& name) {
    if (type_ == Type::WRITE) {
        Log::Warning("Load() called on WRITE game save.");
        return;
    }
    // Dropped first, so that after an early return every read gives its fallback instead of values
    // from an earlier load.
    reader_.reset();
    version_ = 0;
    if (!IsValidName(name)) {
        Log::Error("Invalid save file name " + Quoted(name));
        return;
    }
    const fs::path path = GetPath(name);
    std::string bytes, why;
    bool exists = false;
    if (!engine::ReadExistingFile(path, bytes, exists, &why)) {
        Log::Error("Could not read save " + Quoted(name) + ": " + why);
        // Only the values come from the backup: the file itself is left as it is.
        damaged_ = true;
        if (LoadBackup(name))
            Log::Error("The values of " + Quoted(name) + " come from its backup this run");
        return;
    }
    const auto sums = engine::FileSums::Read(SumsPath(name));
    // An empty file is kept apart from a damaged one: damaged_ is not set for it, and without a
    // whole backup it is removed, while a damaged file stays on disk.
    const bool empty = exists && bytes.empty();
    if (exists && !empty && !engine::FileSums::Matches(sums, bytes)) {
        Log::Error("File " + Quoted(name) + " is damaged: it matches no checksum of " +
                   Quoted(name + ".sum"));
        damaged_ = true;
    }
    if (!exists || empty || damaged_) {
        std::string backup;
        bool backupExists = false;
        const bool backupWhole = WholeBackup(name, sums, backup, backupExists, why);
        // A failed read of the file itself has returned above, so `why` holds text here only if
        // the backup could not be read. This separates an unreadable backup from a missing, empty
        // or damaged one in the messages below.
        const bool backupRead = backupWhole || why.empty();
        if (backupWhole) {
            Log::Error("File " + Quoted(name) +
                       (!exists ? " was missing"
                        : empty ? " was 0 bytes"
                                : " was damaged") +
                       " but a backup was used successfully");
            // Written back at once (replacing a missing or empty file), so the progress
            // survives even when the process ends before the owner saves again, and the next
            // save keeps it as the backup instead of a fresh start.
            if (!engine::WriteFileAtomic(path, backup, &why))
                Log::Error("Could not restore " + Quoted(name) + " from its backup: " + why);
            // The backup's values are used even when writing them back has failed.
            bytes = std::move(backup);
            usedBackup_ = true;
        } else if (!exists) {
            Log::Warning("Attempted to load nonexistent save file " + Quoted(name) + ".");
            return;
        } else {
            // A damaged file stays where it is (it is never made the backup); an empty one
            // holds nothing and goes.
            std::error_code ec;
            if (empty) fs::remove(path, ec);
            if (ec)
                Log::Error("Could not close and delete corrupt save " + Quoted(name) + ": " +
                           ec.message());
            const std::string state = empty ? " is 0 bytes" : " is damaged";
            if (!backupRead)
                Log::Error("Could not read the backup of " + Quoted(name) + ": " + why);
            else if (!backupExists)
                Log::Error("File " + Quoted(name) + state + " and no backup is available");
            else if (backup.empty())
                Log::Error("Backup for file " + Quoted(name) + " is 0 bytes");
            else
                Log::Error("Backup for file " + Quoted(name) + " is damaged too");
            return;
        }
    }
    // Reached only with the file's own bytes that matched a checksum or with those of a whole
    // backup; the other cases have returned.
    LoadBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Unlike Load, this writes nothing to disk. True means that the backup's bytes were loaded, not
// that they hold every value the owner will ask for; Failed() tells that after reading.
bool GameSave::LoadBackup(const std::string& name) {
    if (type_ == Type::WRITE || !IsValidName(name)) return false;
    reader_.reset();
    version_ = 0;
    failed_ = false;
    std::string bytes, why;
    bool exists = false;
    if (!engine::ReadExistingFile(GetBackupPath(name), bytes, exists, &why))
        Log::Error("Could not read the backup of " + Quoted(name) + ": " + why);
    else if (!exists || bytes.empty())
        Log::Error("There is no backup of " + Quoted(name));
    else if (!engine::FileSums::Matches(engine::FileSums::Read(SumsPath(name)), bytes))
        Log::Error("Backup for file " + Quoted(name) + " is damaged too");
    else {
        usedBackup_ = true;
        LoadBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        return true;
    }
    return false;
}

namespace {
// Why what `save` read is not one whole file of its owner; empty when it is (or when nothing
// was read at all, which Load has reported already).
std::string ReadProblem(const GameSave& save, int32_t currentVersion) {
    if (!save.HasReader()) return "";
    if (save.GetVersion() < 0)
        return "has the negative version " + std::to_string(save.GetVersion());
    // Values carry no names, so a newer layout could be misread without a single read failing.
    if (save.GetVersion() > currentVersion)
        return "has version " + std::to_string(save.GetVersion()) +
               ", newer than this build writes (" + std::to_string(currentVersion) + ")";
    // This also catches a file shorter than its version: with 2 bytes, LoadBytes gets the fallback
    // version 0 and the failed read is remembered.
    if (save.Failed()) return "is cut short before its last value";
    return "";
}
}  // namespace

// `read` may run up to three times: on the file, on its backup and on an instance without bytes.
// It must therefore set every value on each run and not add to what an earlier run left.
void GameSave::LoadChecked(const std::string& name, int32_t currentVersion,
                           const std::function<void(GameSave&)>& read) {
    GameSave save(Type::READ, -1);
    save.Load(name);
    // The values are read before the check, because a file that is too short shows only when a
    // read runs out of bytes.
    read(save);
    std::string why = ReadProblem(save, currentVersion);
    bool damaged = save.FileWasDamaged() || !why.empty();
    if (!why.empty()) {
        const std::string what = save.UsedBackup() ? "The backup of " : "Save ";
        Log::Error(what + Quoted(name) + " " + why);
        bool restored = false;
        // If Load has already used the backup, there is no second one to try.
        if (!save.UsedBackup()) {
            GameSave backup(Type::READ, -1);
            if (backup.LoadBackup(name)) {
                read(backup);
                why = ReadProblem(backup, currentVersion);
                if (why.empty()) {
                    Log::Error("File " + Quoted(name) +
                               " was damaged but a backup was used successfully");
                    restored = true;
                } else {
                    Log::Error("The backup of " + Quoted(name) + " " + why);
                }
            }
        }
        // The failed runs may have left the owner with half-read values; this last run replaces
        // them.
        if (!restored) {
            GameSave none(Type::READ, -1);
            read(none);  // every value its fallback, as for an empty file without backup
        }
    }
    // The mark is set even when the backup gave good values, since the file on disk may still be
    // the damaged one.
    if (damaged)
        if (auto* manager = Internal::GameSaveManager::instance) manager->MarkDamaged(name);
}

void GameSave::LoadBytes(std::vector<uint8_t> bytes) {
    if (type_ == Type::WRITE) {
        Log::Warning("Load() called on WRITE game save.");
        return;
    }
    // The reader must be in place and failed_ cleared before ReadInt, which takes the first four
    // bytes and may set failed_ again. The position is then at the first value.
    reader_ = Reader{std::move(bytes), 0};
    failed_ = false;
    version_ = ReadInt(0);
}

size_t GameSave::Remaining() const {
    return reader_ ? reader_->bytes.size() - reader_->pos : 0;
}

// Needs a reader. `out` points into the reader's own bytes, so it holds only until the next load.
bool GameSave::Take(size_t count, const uint8_t*& out, std::string& error) {
    Reader& r = *reader_;
    size_t left = r.bytes.size() - r.pos;
    // Compared with what is left, not as pos + count, which could overflow for a huge count.
    if (count > left) {
        error = "Game save read failed: " + std::to_string(count) + " bytes needed at offset " +
                std::to_string(r.pos) + ", " + std::to_string(left) + " left";
        // Moving to the end makes later reads fail too. Otherwise, with 2 bytes left, a failed
        // ReadInt could be followed by a ReadBool that takes one of them as its value.
        r.pos = r.bytes.size();
        return false;
    }
    out = r.bytes.data() + r.pos;
    r.pos += count;
    return true;
}

// Builds the number from its lowest byte up, the reverse of AppendFixed, whatever the machine's
// byte order: 2C 01 00 00 gives 300. The unsigned type keeps shifts into the top bit well defined,
// and the final cast restores the sign.
template <class T>
bool GameSave::ReadFixed(T& out, std::string& error) {
    const uint8_t* p = nullptr;
    if (!Take(sizeof(T), p, error)) return false;
    std::make_unsigned_t<T> v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<std::make_unsigned_t<T>>(p[i]) << (8 * i);
    out = static_cast<T>(v);
    return true;
}

// The text follows a length in bytes, stored 7 bits at a time with the lowest group first; a set
// high bit means another byte follows. AC 02 gives 44 + (2 << 7) = 300.
bool GameSave::ReadText(std::string& out, std::string& error) {
    Reader& r = *reader_;
    const size_t start = r.pos;
    uint64_t length = 0;
    for (size_t i = 0;; ++i) {
        // Stops before a sixth byte, so the shift below is at most 28 and the 64-bit length cannot
        // overflow.
        if (i == MAX_PREFIX_BYTES) {
            error = "Game save read failed: text length prefix at offset " + std::to_string(start) +
                    " is longer than 5 bytes";
            r.pos = r.bytes.size();
            return false;
        }
        const uint8_t* b = nullptr;
        if (!Take(1, b, error)) return false;
        length |= static_cast<uint64_t>(*b & 0x7F) << (7 * i);
        if ((*b & 0x80) == 0) break;
    }
    // Checked before anything is allocated: the length comes from the file.
    if (length > r.bytes.size() - r.pos) {
        error = "Game save read failed: text of " + std::to_string(length) + " bytes at offset " +
                std::to_string(start) + ", " + std::to_string(r.bytes.size() - r.pos) + " left";
        r.pos = r.bytes.size();
        return false;
    }
    const uint8_t* p = nullptr;
    // Cannot fail, as the check above has shown that the bytes are there.
    Take(static_cast<size_t>(length), p, error);
    out = ToValidUtf8(
        std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(length)));
    return true;
}

// Common path of the typed reads: `read` is the member that decodes one value. A failure is logged
// and kept in failed_, so an owner can read all its values without checking each one and ask
// Failed() at the end.
template <class T, class Read>
T GameSave::ReadOr(T fallback, Read read) {
    // Having nothing to read is not a failure: the fallback is returned and failed_ stays as it
    // was.
    if (!CanRead()) return fallback;
    T value{};
    std::string error;
    if ((this->*read)(value, error)) return value;
    failed_ = true;
    Log::Error(error);
    return fallback;
}

int32_t GameSave::ReadInt(int32_t fallback) {
    return ReadOr(fallback, &GameSave::ReadFixed<int32_t>);
}

int64_t GameSave::ReadLong(int64_t fallback) {
    return ReadOr(fallback, &GameSave::ReadFixed<int64_t>);
}

bool GameSave::ReadBool(bool fallback) {
    // Any byte other than 0 counts as true, though WriteBool stores only 0 or 1.
    return ReadOr<uint8_t>(fallback ? 1 : 0, &GameSave::ReadFixed<uint8_t>) != 0;
}

std::string GameSave::ReadString(const std::string& fallback) {
    return ReadOr(fallback, &GameSave::ReadText);
}

bool GameSave::CanWrite() const {
    if (type_ == Type::WRITE) return true;
    Log::Warning("Game save not ready to write.");
    return false;
}

template <class T>
void GameSave::AppendFixed(T value) {
    // The unsigned copy keeps the bit pattern of a negative number, so -1 is stored as FF FF FF FF
    // and ReadFixed turns it back into -1.
    auto v = static_cast<std::make_unsigned_t<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i) data_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void GameSave::WriteInt(int32_t value) {
    if (CanWrite()) AppendFixed(value);
}

void GameSave::WriteLong(int64_t value) {
    if (CanWrite()) AppendFixed(value);
}

void GameSave::WriteBool(bool value) {
    if (CanWrite()) data_.push_back(value ? 1 : 0);
}

void GameSave::AppendLengthPrefix(std::vector<uint8_t>& out, uint32_t value) {
    // For 300 the first byte is AC (the low 7 bits, 2C, with the high bit set), then 300 >> 7 = 2
    // ends the prefix as 02. Values below 128, 0 included, take a single byte.
    while (value >= 0x80) {
        out.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<uint8_t>(value));
}

void GameSave::WriteString(std::string_view value) {
    if (!CanWrite()) return;
    if (value.size() > INT32_MAX || !IsValidUtf8(value)) {
        // Skipping just this value would shift every later one; the file keeps its old contents.
        Log::Error("Game save text is not valid UTF-8; this save will not be written");
        // Nothing in this file clears the flag again, so Save refuses this instance even if later
        // writes are fine.
        refused_ = true;
        return;
    }
    // The length counts bytes, not characters, as ReadText expects.
    AppendLengthPrefix(data_, static_cast<uint32_t>(value.size()));
    data_.insert(data_.end(), value.begin(), value.end());
}

namespace {
// Apart from Save, so its common path stays a few instructions.
void SavedOnRead() {
    Log::Warning("Save() called on READ game save.");
}
void NotSaved(std::string_view name, const char* why) {
    Log::Error("Game save " + Quoted(name) + " not saved: " + why);
}
}  // namespace

// Returns no result: misuse, refused text or a missing manager ends in a log line. Otherwise the
// gathered bytes go to the manager under this name.
void GameSave::Save(std::string_view name) {
    if (type_ == Type::READ) return SavedOnRead();
    if (refused_) return NotSaved(name, "it holds text that is not valid UTF-8");
    auto* manager = Internal::GameSaveManager::instance;
    if (!manager) return NotSaved(name, "there is no save queue");
    manager->SaveCopy(name, data_);
}
