#include "data/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>

namespace bk {
namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

bool MakeDirectories(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode);
    }
    std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash))) {
        return false;
    }
    return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(ConstBitmapView picture) {
    std::vector<std::uint8_t> out;
    if (picture.Width <= 0 || picture.Height <= 0) {
        return out;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return out;
    }
    png_infop info = png_create_info_struct(png);
    // Rows are converted one at a time; declared before setjmp so that a longjmp from libpng
    // leaves nothing unfreed.
    std::vector<png_byte> row(static_cast<std::size_t>(picture.Width) * 3);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        out.clear();
        return out;
    }
    png_set_write_fn(png, &out, &AppendBytes, &NoFlush);
    // Screenshots are many and mostly flat colour: a quick compression level is nearly as
    // small as the best and several times faster.
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.Width), static_cast<png_uint_32>(picture.Height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.Height; ++y) {
        const Pixel* source = picture.Row(y);
        for (int x = 0; x < picture.Width; ++x) {
            row[static_cast<std::size_t>(x) * 3] = PixelRed(source[x]);
            row[static_cast<std::size_t>(x) * 3 + 1] = PixelGreen(source[x]);
            row[static_cast<std::size_t>(x) * 3 + 2] = PixelBlue(source[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string WriteNewFile(const std::string& directory, const std::string& stem, const std::string& extension,
                         std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || !MakeDirectories(directory)) {
        return {};
    }
    std::string base = directory.empty() || directory.back() == '/' ? directory : directory + "/";
    std::string temporary = base + "." + stem + "." + std::to_string(getpid()) + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return {};
    }
    bool ok = WriteAll(fd, bytes.data(), bytes.size());
    ok = close(fd) == 0 && ok;
    std::string written;
    // link() never replaces a file that exists, unlike rename(): a second picture within the
    // same second takes the next number instead.
    for (int n = 1; ok && n < 1000 && written.empty(); ++n) {
        std::string name = base + stem + (n == 1 ? "" : "-" + std::to_string(n)) + extension;
        if (link(temporary.c_str(), name.c_str()) == 0) {
            written = name;
        } else if (errno != EEXIST) {
            break;
        }
    }
    unlink(temporary.c_str());
    return written;
}

}  // namespace bk
