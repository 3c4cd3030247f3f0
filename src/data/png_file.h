// Pictures written as PNG files (libpng): the screenshots.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/bitmap.h"

namespace bk {

// The PNG encoding of a picture: 8-bit RGB, the fourth byte of every pixel left out. Empty
// when libpng fails.
std::vector<std::uint8_t> EncodePng(ConstBitmapView picture);

// Writes `bytes` as a new file `directory`/`stem`.png, or `stem`-2.png, -3 ... when that name
// is taken: an existing file is never replaced. The file appears whole or not at all (it is
// written under a temporary name first). The directory and its parents are created when
// missing. Returns the path written, empty on any failure.
std::string WriteNewFile(const std::string& directory, const std::string& stem, const std::string& extension,
                         std::span<const std::uint8_t> bytes);

}  // namespace bk
