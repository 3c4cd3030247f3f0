#include "platform/input.h"

namespace bk::platform {

void Input::SetKey(VirtualKey key, bool down) {
    if (key < keys_.size()) {
        keys_[key] = down;
    }
}

void Input::ReleaseAllKeys() {
    keys_.fill(false);
}

}  // namespace bk::platform
