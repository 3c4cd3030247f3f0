#include "data/picture_decoder.h"

#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/endian.h"

namespace bk {
namespace {

bool Fail(std::string* error, const char* why, Bitmap& out) {
    out = Bitmap();
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

// Compression kinds of the BMP info header.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

// Extracts a channel described by a bit mask and scales it to 8 bits.
struct MaskChannel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit MaskChannel(std::uint32_t m = 0) : mask(m) {
        if (m == 0) {
            return;
        }
        while (((m >> shift) & 1) == 0) {
            ++shift;
        }
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1) != 0) {
            ++bits;
        }
    }
    std::uint8_t Get(std::uint32_t v) const {
        if (bits == 0) {
            return 0;
        }
        std::uint32_t x = (v & mask) >> shift;
        if (bits >= 8) {
            return static_cast<std::uint8_t>(x >> (bits - 8));
        }
        // Narrow channels are widened by repeating their bits, so that full scale stays full.
        std::uint32_t wide = 0;
        for (int filled = 0; filled < 8; filled += bits) {
            wide = (wide << bits) | x;
        }
        int total = (8 + bits - 1) / bits * bits;
        return static_cast<std::uint8_t>(wide >> (total - 8));
    }
};

// Runs of an RLE-compressed picture into palette indexes, bottom-up rows as stored.
bool DecodeRle(const std::uint8_t* p, std::size_t size, bool four, int width, int height,
               std::vector<std::uint8_t>& indexes) {
    indexes.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    int x = 0;
    int y = 0;
    std::size_t i = 0;
    auto put = [&](std::uint8_t v) {
        if (x < width && y < height) {
            indexes[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = v;
        }
        ++x;
    };
    while (i + 1 < size) {
        std::uint8_t count = p[i];
        std::uint8_t value = p[i + 1];
        i += 2;
        if (count > 0) {
            for (int k = 0; k < count; ++k) {
                put(four ? static_cast<std::uint8_t>((k & 1) == 0 ? value >> 4 : value & 15) : value);
            }
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of picture
            return true;
        } else if (value == 2) {  // delta
            if (i + 1 >= size) {
                return false;
            }
            x += p[i];
            y += p[i + 1];
            i += 2;
        } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
            std::size_t bytes = four ? (value + 1u) / 2 : value;
            if (i + bytes > size) {
                return false;
            }
            for (int k = 0; k < value; ++k) {
                std::uint8_t b = p[i + (four ? static_cast<std::size_t>(k / 2) : static_cast<std::size_t>(k))];
                put(four ? static_cast<std::uint8_t>((k & 1) == 0 ? b >> 4 : b & 15) : b);
            }
            i += (bytes + 1) & ~std::size_t{1};
        }
        if (y > height) {
            break;
        }
    }
    // A stream that ends without its end marker still shows what it holds.
    return true;
}

}  // namespace

bool DecodeBmp(const std::uint8_t* data, std::size_t size, Bitmap& out, std::string* error) {
    if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M') {
        return Fail(error, "not a BMP file", out);
    }
    std::uint32_t pixelOffset = ReadLe32(data + 10);
    std::uint32_t headerSize = ReadLe32(data + 14);
    if (headerSize < 12 || 14 + static_cast<std::uint64_t>(headerSize) > size) {
        return Fail(error, "truncated BMP header", out);
    }
    const std::uint8_t* h = data + 14;
    std::int64_t width = 0;
    std::int64_t height = 0;
    int bitCount = 0;
    std::uint32_t compression = kBiRgb;
    std::uint32_t colorsUsed = 0;
    std::size_t paletteEntrySize = 4;
    std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha
    bool haveMasks = false;
    if (headerSize == 12) {  // BITMAPCOREHEADER
        width = ReadLe16(h + 4);
        height = static_cast<std::int16_t>(ReadLe16(h + 6));
        bitCount = ReadLe16(h + 10);
        paletteEntrySize = 3;
    } else {
        if (headerSize < 40) {
            return Fail(error, "unknown BMP header", out);
        }
        width = static_cast<std::int32_t>(ReadLe32(h + 4));
        height = static_cast<std::int32_t>(ReadLe32(h + 8));
        bitCount = ReadLe16(h + 14);
        compression = ReadLe32(h + 16);
        colorsUsed = ReadLe32(h + 32);
        if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
            // The masks follow a 40-byte header, or are part of a V2..V5 header.
            std::size_t count = compression == kBiAlphaBitfields ? 4 : 3;
            if (14 + 40 + 4 * count > size) {
                return Fail(error, "truncated BMP masks", out);
            }
            for (std::size_t k = 0; k < count; ++k) {
                masks[k] = ReadLe32(h + 40 + 4 * k);
            }
            haveMasks = true;
        }
    }
    bool topDown = height < 0;
    if (topDown) {
        height = -height;
    }
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
        width * height > kMaxPicturePixels) {
        return Fail(error, "BMP size out of range", out);
    }
    const int w = static_cast<int>(width);
    const int ht = static_cast<int>(height);

    bool paletted = bitCount == 1 || bitCount == 4 || bitCount == 8;
    if (compression == kBiRle8 && bitCount != 8) {
        return Fail(error, "RLE8 needs 8 bits", out);
    }
    if (compression == kBiRle4 && bitCount != 4) {
        return Fail(error, "RLE4 needs 4 bits", out);
    }
    if ((compression == kBiBitfields || compression == kBiAlphaBitfields) && bitCount != 16 && bitCount != 32) {
        return Fail(error, "bit fields need 16 or 32 bits", out);
    }
    if (compression != kBiRgb && compression != kBiRle8 && compression != kBiRle4 && compression != kBiBitfields &&
        compression != kBiAlphaBitfields) {
        return Fail(error, "unsupported BMP compression", out);
    }
    if (!paletted && bitCount != 16 && bitCount != 24 && bitCount != 32) {
        return Fail(error, "unsupported BMP bit count", out);
    }

    // Palette: right after the header (and the masks of a 40-byte header).
    std::vector<Pixel> palette;
    if (paletted) {
        std::size_t maxColors = std::size_t{1} << bitCount;
        std::size_t colors = colorsUsed == 0 || colorsUsed > maxColors ? maxColors : colorsUsed;
        std::size_t start = 14 + headerSize;
        if (headerSize == 40 && haveMasks) {
            start += 12;
        }
        palette.assign(maxColors, MakePixel(0, 0, 0));
        for (std::size_t k = 0; k < colors; ++k) {
            std::size_t at = start + k * paletteEntrySize;
            if (at + 3 > size) {
                break;  // a short palette leaves the remaining colours black
            }
            palette[k] = MakePixel(data[at + 2], data[at + 1], data[at]);
        }
    }

    if (pixelOffset >= size) {
        return Fail(error, "BMP pixel data missing", out);
    }
    const std::uint8_t* pixels = data + pixelOffset;
    const std::size_t available = size - pixelOffset;

    Bitmap bitmap(w, ht);
    auto rowOf = [&](int storedRow) { return topDown ? storedRow : ht - 1 - storedRow; };

    if (compression == kBiRle8 || compression == kBiRle4) {
        std::vector<std::uint8_t> indexes;
        if (!DecodeRle(pixels, available, compression == kBiRle4, w, ht, indexes)) {
            return Fail(error, "bad RLE data", out);
        }
        for (int y = 0; y < ht; ++y) {
            for (int x = 0; x < w; ++x) {
                bitmap.At(x, ht - 1 - y) =
                    palette[indexes[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] % palette.size()];
            }
        }
        out = std::move(bitmap);
        return true;
    }

    const std::size_t rowBytes = (static_cast<std::size_t>(w) * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
    if (rowBytes * static_cast<std::size_t>(ht) > available) {
        // The last row may lack its padding; anything shorter is a damaged file.
        std::size_t lastRow = (static_cast<std::size_t>(w) * static_cast<std::size_t>(bitCount) + 7) / 8;
        if (rowBytes * static_cast<std::size_t>(ht - 1) + lastRow > available) {
            return Fail(error, "truncated BMP pixel data", out);
        }
    }

    if (!haveMasks) {
        if (bitCount == 16) {
            masks = {0x7C00, 0x03E0, 0x001F, 0};
        } else if (bitCount == 32) {
            masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
        }
    }
    const MaskChannel red(masks[0]);
    const MaskChannel green(masks[1]);
    const MaskChannel blue(masks[2]);

    for (int sy = 0; sy < ht; ++sy) {
        const std::uint8_t* row = pixels + rowBytes * static_cast<std::size_t>(sy);
        Pixel* dst = &bitmap.At(0, rowOf(sy));
        switch (bitCount) {
            case 1:
            case 4:
            case 8: {
                const int perByte = 8 / bitCount;
                const int mask = (1 << bitCount) - 1;
                for (int x = 0; x < w; ++x) {
                    int byte = row[x / perByte];
                    int shift = 8 - bitCount * (x % perByte + 1);
                    dst[x] = palette[static_cast<std::size_t>((byte >> shift) & mask)];
                }
                break;
            }
            case 16:
                for (int x = 0; x < w; ++x) {
                    std::uint32_t v = ReadLe16(row + 2 * x);
                    dst[x] = MakePixel(red.Get(v), green.Get(v), blue.Get(v));
                }
                break;
            case 24:
                for (int x = 0; x < w; ++x) {
                    const std::uint8_t* p = row + 3 * x;
                    dst[x] = MakePixel(p[2], p[1], p[0]);
                }
                break;
            case 32:
                for (int x = 0; x < w; ++x) {
                    std::uint32_t v = ReadLe32(row + 4 * x);
                    dst[x] = MakePixel(red.Get(v), green.Get(v), blue.Get(v));
                }
                break;
            default:
                break;
        }
    }
    out = std::move(bitmap);
    return true;
}

namespace {

struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegErrorExit(j_common_ptr info) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

void JpegSilence(j_common_ptr /*info*/, int /*level*/) {}

}  // namespace

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, Bitmap& out, std::string* error) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) {
        return Fail(error, "not a JPEG file", out);
    }
    jpeg_decompress_struct info{};
    JpegErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JpegErrorExit;
    errors.base.emit_message = JpegSilence;
    // Objects with destructors must not live across the longjmp; the bitmap and the row
    // buffer are plain storage owned outside the jump region.
    Bitmap* target = new Bitmap();
    std::unique_ptr<Bitmap> owner(target);
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return Fail(error, errors.message, out);
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxPictureSide ||
        info.image_height > kMaxPictureSide ||
        static_cast<std::int64_t>(info.image_width) * info.image_height > kMaxPicturePixels) {
        jpeg_destroy_decompress(&info);
        return Fail(error, "JPEG size out of range", out);
    }
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    *target = Bitmap(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(&target->At(0, static_cast<int>(info.output_scanline)));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // BGRA in memory is 0xAARRGGBB on a little-endian machine; make the alpha opaque.
    for (int y = 0; y < target->Height(); ++y) {
        for (int x = 0; x < target->Width(); ++x) {
            target->At(x, y) |= 0xFF000000u;
        }
    }
    out = std::move(*target);
    return true;
}

}  // namespace bk
