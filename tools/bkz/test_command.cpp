// bkz test PACKAGE: decodes every entry and reports each one's result code.
#include <cstdio>

#include "command.h"
#include "data/zip/archive_streams.h"
#include "data/zip/entry_io.h"
#include "data/zip/zip_reader.h"

namespace bkz {
namespace {

int RunTest(const std::vector<std::string>& arguments);

const Command kTestCommand{"test", "PACKAGE",
                           "decodes every entry; one line per entry: its result code, a space, its\n"
                           "name, and for a failure found in the data a colon and the reason; exit\n"
                           "status 1 when any code is not 0",
                           30, RunTest};
const BkzCommand kRegistration(kTestCommand);

int RunTest(const std::vector<std::string>& arguments) {
    if (arguments.size() != 1) {
        return UsageError(kTestCommand);
    }
    bk::zip::NullStream sink;
    bool allDecoded = true;
    bool walked = bk::zip::ZipReader::Walk(
        arguments[0],
        [&](const bk::zip::EntryInfo& entry, bk::Stream*& target) {
            if (entry.IsDirectory) {
                return bk::zip::kEntrySkip;
            }
            target = &sink;
            return bk::zip::kEntryExtract;
        },
        [&](const bk::zip::EntryInfo& entry, bk::Stream*, bk::zip::Result result, std::string_view reason) {
            // "1 NAME: code lengths over-subscribed"; codes that say it all stand alone.
            std::printf("%d %s%s%.*s\n", static_cast<int>(result), DisplayName(entry.Name).c_str(),
                        reason.empty() ? "" : ": ", static_cast<int>(reason.size()), reason.data());
            std::fflush(stdout);
            allDecoded = allDecoded && result == bk::zip::kResultOk;
            return bk::zip::kCompletionContinue;
        });
    if (!walked) {
        return Fail(UnreadableMessage(arguments[0]));
    }
    return allDecoded ? 0 : 1;
}

}  // namespace
}  // namespace bkz
