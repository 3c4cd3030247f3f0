// Where a game's sounds go: a list of waves addressed by index, filled when the game is loaded
// and played during its steps. A front end implements it over its own sound output; the games
// never learn which.
#pragma once

#include <cstdint>

namespace bk {

struct Wave;

class WaveSink {
public:
    virtual ~WaveSink() = default;

    virtual void Clear() = 0;
    // Appends an empty item and returns its index.
    virtual std::int32_t Add() = 0;
    // Gives the item its sound. A wave the output cannot take leaves the item silent.
    virtual void Fill(std::int32_t index, const Wave& wave) = 0;
    // Volume as an attenuation in hundredths of a decibel: 0 is full volume, -10000 silence.
    virtual void SetVolume(std::int32_t index, std::int32_t attenuation) = 0;
    // Starts an independent copy of the item's sound without waiting; copies that are still
    // playing go on, so one sound may overlap itself. Out-of-range indexes play nothing.
    virtual void Play(std::int32_t index) = 0;
};

}  // namespace bk
