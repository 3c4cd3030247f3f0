// What moved SDL's pointer last. SDL makes mouse events of a touch screen's first finger; the
// program's arrow belongs to a mouse, so none is drawn where a finger was lifted.
#pragma once

namespace bk::platform {

inline bool& PointerMovedByFinger() {
    static bool finger = false;
    return finger;
}

}  // namespace bk::platform
