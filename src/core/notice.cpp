#include "core/notice.h"

#include <cstdio>
#include <utility>

namespace bk {
namespace {

NoticeSink& Sink() {
    static NoticeSink sink;
    return sink;
}

}  // namespace

void Notice(std::string_view text) {
    if (Sink()) {
        Sink()(text);
        return;
    }
    std::fprintf(stderr, "Blinkett: %.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
}

NoticeSink SetNoticeSink(NoticeSink sink) { return std::exchange(Sink(), std::move(sink)); }

}  // namespace bk
