// Walks a ZIP archive (PKWARE APPNOTE) through its central directory, entry by entry, and
// hands each entry's data to the decoder of its method on request.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "data/zip/entry_io.h"

namespace bk {
class Stream;
}

namespace bk::zip {

// An entry's MS-DOS date and time, taken apart.
struct EntryTime {
    int Year = 1980;
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};

// What the walk tells its callbacks about one entry.
struct EntryInfo {
    std::u16string Name;     // decoded and sanitised, components separated by backslashes
    std::uint64_t Size = 0;  // uncompressed size
    EntryTime Time;
    bool IsDirectory = false;  // Name ends with a backslash
};

// Answers of the entry callback.
enum EntryAnswer : int {
    kEntryAbort = 0,    // end the walk as a failure
    kEntryStop = 1,     // end the walk as a success
    kEntrySkip = 2,     // any value other than these four does the same
    kEntryExtract = 3,  // decode the entry into the stream returned through `target`
};

// Answers of the completion callback, called after every extraction.
enum CompletionAnswer : int {
    kCompletionAbort = 0,
    kCompletionStop = 1,
    kCompletionContinue = 2,  // any value other than 0 and 1 does the same
};

// The entry callback sets `target` when it answers kEntryExtract.
using EntryCallback = std::function<int(const EntryInfo& entry, Stream*& target)>;
// `result` is the extraction's result code; `reason` says in a few words why it failed, or is
// empty (always for success, and for the codes that say it all: encrypted, method not handled,
// method not supported). The reason's text stays valid after the callback.
using CompletionCallback =
    std::function<int(const EntryInfo& entry, Stream* target, Result result, std::string_view reason)>;

class ZipReader {
public:
    // Opens the file, visits every entry of its central directory and closes it. False when
    // the file cannot be opened, the end of central directory record is missing, a read or
    // seek fails, a local header is malformed or a callback aborts; true when the walk reaches
    // the end of the central directory or a callback stops it.
    static bool Walk(const std::string& path, const EntryCallback& onEntry, const CompletionCallback& onCompletion);
    // The same over an archive already open (read from its start; its position changes).
    static bool Walk(Stream& archive, const EntryCallback& onEntry, const CompletionCallback& onCompletion);
    // True when the archive ends with an end of central directory record (behind a comment or
    // not), the one part that every ZIP archive has. Its position changes.
    static bool HasDirectoryEnd(Stream& archive);
};

}  // namespace bk::zip
