#include "data/wave.h"

#include <cstring>

#include "core/endian.h"

namespace bk {
namespace {

bool Fail(std::string* error, const char* why) {
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

std::int64_t Wave::DurationMs() const {
    std::int64_t frameBytes = static_cast<std::int64_t>(Channels) * (BitsPerSample / 8);
    if (frameBytes <= 0 || SampleRate <= 0) {
        return 0;
    }
    return static_cast<std::int64_t>(Samples.size()) / frameBytes * 1000 / SampleRate;
}

bool ParseWave(const std::uint8_t* data, std::size_t size, Wave& out, std::string* error) {
    out = Wave();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        return Fail(error, "not a RIFF WAVE file");
    }
    bool haveFormat = false;
    std::uint16_t format = 0;
    std::size_t pos = 12;
    Wave wave;
    while (pos + 8 <= size) {
        const std::uint8_t* chunk = data + pos;
        std::uint64_t length = ReadLe32(chunk + 4);
        std::size_t bodyStart = pos + 8;
        std::uint64_t available = size - bodyStart;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16 || length > available) {
                return Fail(error, "bad format chunk");
            }
            const std::uint8_t* f = data + bodyStart;
            format = ReadLe16(f);
            wave.Channels = ReadLe16(f + 2);
            wave.SampleRate = static_cast<int>(ReadLe32(f + 4) & 0x7FFFFFFF);
            wave.BitsPerSample = ReadLe16(f + 14);
            if (format == kFormatExtensible) {
                if (length < 40) {
                    return Fail(error, "bad extensible format chunk");
                }
                format = ReadLe16(f + 24);  // the first two bytes of the sub-format GUID
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                return Fail(error, "data before format");
            }
            // Writers that stream often leave the length too large; take what is there.
            std::size_t take = static_cast<std::size_t>(length < available ? length : available);
            wave.Samples.assign(data + bodyStart, data + bodyStart + take);
            break;
        }
        if (length > available) {
            break;
        }
        pos = bodyStart + static_cast<std::size_t>(length) + (length & 1);
    }
    if (!haveFormat) {
        return Fail(error, "no format chunk");
    }
    wave.Float = format == kFormatFloat;
    if (format != kFormatPcm && format != kFormatFloat) {
        return Fail(error, "not PCM audio");
    }
    bool bitsOk = wave.Float ? wave.BitsPerSample == 32
                             : (wave.BitsPerSample == 8 || wave.BitsPerSample == 16 || wave.BitsPerSample == 24 ||
                                wave.BitsPerSample == 32);
    if (!bitsOk || wave.Channels < 1 || wave.Channels > 8 || wave.SampleRate < 1000 || wave.SampleRate > 384000) {
        return Fail(error, "unsupported sample format");
    }
    std::size_t frameBytes = static_cast<std::size_t>(wave.Channels) * static_cast<std::size_t>(wave.BitsPerSample / 8);
    wave.Samples.resize(wave.Samples.size() / frameBytes * frameBytes);
    out = std::move(wave);
    return true;
}

}  // namespace bk
