#include "core/clock.h"

#include <chrono>

namespace bk {

double MonotonicMs() {
    using Ms = std::chrono::duration<double, std::milli>;
    return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace bk
