// The game screen: the handheld being played.
#pragma once

#include <memory>

#include "ui/screen.h"

namespace bk {

class GameRunner;

class GameScreen : public Screen {
public:
    explicit GameScreen(ScreenManager& manager);
    ~GameScreen() override;
    // The running game, or none before the first game is chosen.
    GameRunner* Runner() const { return runner_.get(); }
    void KeyDown(VirtualKey& key, ShiftState shift) override;
    void Draw() override;

protected:
    std::unique_ptr<GameRunner> runner_;
};

}  // namespace bk
