// Notices: what the user should know about a file the program could not use, when the
// program goes on without it. Each goes to standard error as one line; tests install a sink
// to see them.
#pragma once

#include <functional>
#include <string_view>

namespace bk {

using NoticeSink = std::function<void(std::string_view text)>;

// Writes "Blinkett: " and the text as one line on standard error, or hands the text to the
// installed sink.
void Notice(std::string_view text);

// Installs a sink (an empty one restores standard error); returns the one it replaces.
NoticeSink SetNoticeSink(NoticeSink sink);

}  // namespace bk
