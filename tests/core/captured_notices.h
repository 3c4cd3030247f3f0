// Collects the notices given while it lives instead of writing them to standard error.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/notice.h"

namespace bk {

class CapturedNotices {
public:
    CapturedNotices() : previous_(SetNoticeSink([this](std::string_view text) { texts_.emplace_back(text); })) {}
    ~CapturedNotices() { SetNoticeSink(std::move(previous_)); }
    CapturedNotices(const CapturedNotices&) = delete;
    CapturedNotices& operator=(const CapturedNotices&) = delete;

    const std::vector<std::string>& Texts() const { return texts_; }
    // Forgets what was collected so far.
    void Clear() { texts_.clear(); }

private:
    std::vector<std::string> texts_;
    NoticeSink previous_;
};

}  // namespace bk
