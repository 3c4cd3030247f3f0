#include "games/state_files.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/endian.h"
#include "core/file_system.h"
#include "core/stream.h"

namespace bk {
namespace {

// A kept game's file: this magic, a version byte, a flags byte (bit 0: paused), the time the
// program ended (64 bits, little-endian), then the state as the runner wrote it.
constexpr std::uint8_t kKeptMagic[4] = {'B', 'K', 'R', 'S'};
constexpr std::uint8_t kKeptVersion = 1;
constexpr std::size_t kKeptHeaderSize = 4 + 1 + 1 + 8;
constexpr std::uint8_t kKeptPaused = 0x01;

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    FileStream file(path, FileStream::Mode::Read);
    std::int64_t size = 0;
    // A state is a few kilobytes; anything far larger is no state of ours.
    if (!file.IsOpen() || !file.GetSize(size) || size < 0 || size > (16 << 20)) {
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    return file.ReadExact(bytes.data(), bytes.size());
}

bool WriteReplacing(const std::string& directory, const std::string& path, std::span<const std::uint8_t> bytes) {
    return MakeDirectories(directory) && ReplaceFile(path, bytes);
}

}  // namespace

std::string StatesDirectoryPath(const std::string& settingsPath) {
    return JoinPath(DirectoryOf(settingsPath), "States");
}

std::string StateFiles::FileOf(std::u16string_view gameId, std::string_view extension) const {
    std::string name;
    for (char16_t c : gameId) {
        bool plain = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' ||
                     c == u'-';
        name += plain ? static_cast<char>(c) : '_';
    }
    return JoinPath(directory_, name + std::string(extension));
}

std::string StateFiles::SlotPath(std::u16string_view gameId) const {
    return FileOf(gameId, ".state");
}

std::string StateFiles::ResumePath(std::u16string_view gameId) const {
    return FileOf(gameId, ".resume");
}

bool StateFiles::WriteSlot(std::u16string_view gameId, std::span<const std::uint8_t> state) const {
    return WriteReplacing(directory_, SlotPath(gameId), state);
}

bool StateFiles::ReadSlot(std::u16string_view gameId, std::vector<std::uint8_t>& state) const {
    return ReadWholeFile(SlotPath(gameId), state);
}

bool StateFiles::Keep(std::u16string_view gameId, const KeptGame& game) const {
    std::vector<std::uint8_t> bytes(std::begin(kKeptMagic), std::end(kKeptMagic));
    bytes.push_back(kKeptVersion);
    bytes.push_back(game.Paused ? kKeptPaused : 0);
    for (int i = 0; i < 8; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(game.EndedAt) >> (8 * i)));
    }
    bytes.insert(bytes.end(), game.State.begin(), game.State.end());
    return WriteReplacing(directory_, ResumePath(gameId), bytes);
}

bool StateFiles::TakeKept(std::u16string_view gameId, KeptGame& game) const {
    std::string path = ResumePath(gameId);
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        return false;
    }
    std::remove(path.c_str());
    NoteFilesChanged();
    if (bytes.size() < kKeptHeaderSize || !std::equal(std::begin(kKeptMagic), std::end(kKeptMagic), bytes.begin()) ||
        bytes[4] != kKeptVersion) {
        return false;
    }
    game.Paused = (bytes[5] & kKeptPaused) != 0;
    game.EndedAt = static_cast<std::int64_t>(ReadLe64(bytes.data() + 6));
    game.State.assign(bytes.begin() + kKeptHeaderSize, bytes.end());
    return true;
}

}  // namespace bk
