#include "platform/input.h"

namespace bk::platform {

void Input::SetKey(VirtualKey key, bool down) {
    if (key < keys_.size()) {
        keys_[key] = down;
        if (down) {
            pressed_[key] = true;
        }
    }
}

void Input::ReleaseAllKeys() {
    keys_.fill(false);
    pressed_.fill(false);
}

}  // namespace bk::platform
