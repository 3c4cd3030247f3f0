// Picture scaling as the loaders pay it once per picture: our exact B-spline resampler and
// bilinear enlarger against pixman on the same picture and the same sizes (a made-up test
// picture, and for growing also two pictures of a built game package). pixman shrinks with
// its separable convolution filter (its cubic kernel) and grows with its bilinear filter (7-bit
// weights); its results are not ours pixel for pixel, the work is comparable. Each side builds
// its filter tables inside the timed loop, since each of our calls builds its own.

#include <benchmark/benchmark.h>

#include <pixman.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/bitmap.h"
#include "core/picture_scaling.h"
#include "data/package_manager.h"
#include "data/zip/package_archive.h"

namespace {

// A device-picture-like test picture: smooth gradients with sharp-edged shapes and some noise,
// opaque, like the decoder's output.
bk::Bitmap TestPicture(int width, int height) {
    // Builds the same picture on every call and for both sides of each comparison, since the noise
    // seed below is fixed; the loop writes each pixel once, row by row.
    bk::Bitmap picture(width, height);
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // One 32-bit linear congruential step; unsigned arithmetic wraps modulo 2^32, and only
            // the top bits are used below because the low bits of such a generator repeat quickly.
            noise = noise * 1664525u + 1013904223u;
            // Blocks 37 wide and 23 high in a diagonal pattern: x 0..36, y 0..22 gives 0 (a flat
            // shape), while x 37 in the same rows gives 1 (gradient).
            const bool shape = ((x / 37) + (y / 23)) % 3 == 0;
            // Outside the shapes red ramps with x, e.g. x 640 of width 1280 gives 640 * 255 / 1280
            // = 127; green ramps with y in the same way.
            const auto r = static_cast<std::uint8_t>(shape ? 20 : x * 255 / width);
            const auto g = static_cast<std::uint8_t>(shape ? 30 : y * 255 / height);
            // Blue is six noise bits (0..63), plus 128 outside the shapes (128..191), so every
            // pixel carries noise.
            const auto b = static_cast<std::uint8_t>((noise >> 24) & 0x3F) + (shape ? 0 : 128);
            picture.At(x, y) = bk::MakePixel(r, g, b);
        }
    }
    return picture;
}

// Lets the unique_ptr drop its pixman reference when the image goes out of scope.
struct ImageDeleter {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using Image = std::unique_ptr<pixman_image_t, ImageDeleter>;

// The pixman image is made over the bitmap's own pixel memory with a stride of 4 bytes a pixel, so
// the bitmap must outlive the image. The callers declare their bitmaps before their images, so the
// images are destroyed first.
Image Wrap(bk::Bitmap& bitmap) {
    return Image(
        pixman_image_create_bits(PIXMAN_x8r8g8b8, bitmap.Width(), bitmap.Height(), bitmap.Data(), bitmap.Width() * 4));
}

// A pixman transform maps destination coordinates to source coordinates, so the scale is source
// over destination: 1280 to 640 gives 2.0, two source pixels for each destination pixel. Padding
// repeats the edge pixels for filter taps that fall outside the picture.
void SetScale(pixman_image_t* src, int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(static_cast<double>(srcWidth) / dstWidth),
                                pixman_double_to_fixed(static_cast<double>(srcHeight) / dstHeight));
    pixman_image_set_transform(src, &transform);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
}

void SetPixels(benchmark::State& state, int width, int height) {
    // Counts destination pixels, not source pixels; 1024 x 768 is 786432 a call.
    state.SetItemsProcessed(state.iterations() * width * height);
    // With kIsRate the counter is divided by the elapsed time, giving millions of destination
    // pixels a second.
    state.counters["dst_Mpixel_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * width * height / 1e6, benchmark::Counter::kIsRate);
}

void BM_ResampleFiltered(benchmark::State& state) {
    const int srcWidth = static_cast<int>(state.range(0));
    const int srcHeight = static_cast<int>(state.range(1));
    const int dstWidth = static_cast<int>(state.range(2));
    const int dstHeight = static_cast<int>(state.range(3));
    const bk::Bitmap src = TestPicture(srcWidth, srcHeight);
    bk::Bitmap dst(dstWidth, dstHeight);
    for (auto _ : state) {
        bk::ResampleFiltered(dst, {0, 0, dstWidth, dstHeight}, src, {0, 0, srcWidth, srcHeight});
        // These two calls keep the writes into dst from being dropped as unused.
        benchmark::DoNotOptimize(dst.Data());
        benchmark::ClobberMemory();
    }
    SetPixels(state, dstWidth, dstHeight);
}

void BM_PixmanSeparableConvolution(benchmark::State& state) {
    const int srcWidth = static_cast<int>(state.range(0));
    const int srcHeight = static_cast<int>(state.range(1));
    const int dstWidth = static_cast<int>(state.range(2));
    const int dstHeight = static_cast<int>(state.range(3));
    bk::Bitmap src = TestPicture(srcWidth, srcHeight);
    bk::Bitmap dst(dstWidth, dstHeight);
    const Image srcImage = Wrap(src);
    const Image dstImage = Wrap(dst);
    SetScale(srcImage.get(), srcWidth, srcHeight, dstWidth, dstHeight);
    for (auto _ : state) {
        int count = 0;
        // Rebuilt each iteration with the same ratios as the transform: impulse reconstruction and
        // cubic sampling on both axes, with 4 subsample bits (16 phases). count receives the
        // number of values.
        pixman_fixed_t* params = pixman_filter_create_separable_convolution(
            &count, pixman_double_to_fixed(static_cast<double>(srcWidth) / dstWidth),
            pixman_double_to_fixed(static_cast<double>(srcHeight) / dstHeight), PIXMAN_KERNEL_IMPULSE,
            PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_CUBIC, 4, 4);
        pixman_image_set_filter(srcImage.get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
        std::free(params);
        // PIXMAN_OP_SRC replaces the destination pixels instead of blending over them, across the
        // whole destination.
        pixman_image_composite32(PIXMAN_OP_SRC, srcImage.get(), nullptr, dstImage.get(), 0, 0, 0, 0, 0, 0, dstWidth,
                                 dstHeight);
        benchmark::DoNotOptimize(dst.Data());
        benchmark::ClobberMemory();
    }
    SetPixels(state, dstWidth, dstHeight);
}

void BM_ResampleBilinear(benchmark::State& state) {
    const int srcWidth = static_cast<int>(state.range(0));
    const int srcHeight = static_cast<int>(state.range(1));
    const int dstWidth = static_cast<int>(state.range(2));
    const int dstHeight = static_cast<int>(state.range(3));
    const bk::Bitmap src = TestPicture(srcWidth, srcHeight);
    bk::Bitmap dst(dstWidth, dstHeight);
    for (auto _ : state) {
        // Takes whole pictures; the scale follows from the two bitmaps' sizes.
        bk::ResampleBilinear(src, dst);
        benchmark::DoNotOptimize(dst.Data());
        benchmark::ClobberMemory();
    }
    SetPixels(state, dstWidth, dstHeight);
}

void BM_PixmanBilinear(benchmark::State& state) {
    const int srcWidth = static_cast<int>(state.range(0));
    const int srcHeight = static_cast<int>(state.range(1));
    const int dstWidth = static_cast<int>(state.range(2));
    const int dstHeight = static_cast<int>(state.range(3));
    bk::Bitmap src = TestPicture(srcWidth, srcHeight);
    bk::Bitmap dst(dstWidth, dstHeight);
    const Image srcImage = Wrap(src);
    const Image dstImage = Wrap(dst);
    SetScale(srcImage.get(), srcWidth, srcHeight, dstWidth, dstHeight);
    // The bilinear filter has no tables, so it is set once, outside the timed loop.
    pixman_image_set_filter(srcImage.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, srcImage.get(), nullptr, dstImage.get(), 0, 0, 0, 0, 0, 0, dstWidth,
                                 dstHeight);
        benchmark::DoNotOptimize(dst.Data());
        benchmark::ClobberMemory();
    }
    SetPixels(state, dstWidth, dstHeight);
}

// The egg game's pictures from its built package, as the program loads them: the device
// picture (1800 x 1100) grown to fill the height of 2560 x 1440, and a menu preview
// (288 x 192) doubled.
bk::Bitmap LoadGamePicture(const char16_t* name) {
    // Opens the built package on every call; each benchmark calls this once, before its timed
    // loop.
    const bk::zip::PackageArchive package(std::string(BK_BIN_DIR) + "/Games/EG26_Egg.bkz");
    return bk::LoadPackagePicture(package, name);
}

const char16_t* GamePictureName(std::int64_t which) {
    // Index 0 is the device picture; any other value selects the preview.
    return which == 0 ? u"Device.jpg" : u"Preview1.bmp";
}

void BM_ResampleBilinearGamePicture(benchmark::State& state) {
    // Loaded and decoded once, so only the scaling is timed.
    const bk::Bitmap src = LoadGamePicture(GamePictureName(state.range(0)));
    const int dstWidth = static_cast<int>(state.range(1));
    const int dstHeight = static_cast<int>(state.range(2));
    bk::Bitmap dst(dstWidth, dstHeight);
    for (auto _ : state) {
        bk::ResampleBilinear(src, dst);
        benchmark::DoNotOptimize(dst.Data());
        benchmark::ClobberMemory();
    }
    SetPixels(state, dstWidth, dstHeight);
}

void BM_PixmanBilinearGamePicture(benchmark::State& state) {
    bk::Bitmap src = LoadGamePicture(GamePictureName(state.range(0)));
    const int dstWidth = static_cast<int>(state.range(1));
    const int dstHeight = static_cast<int>(state.range(2));
    bk::Bitmap dst(dstWidth, dstHeight);
    const Image srcImage = Wrap(src);
    const Image dstImage = Wrap(dst);
    // Uses the loaded picture's real size, since the arguments give only the destination.
    SetScale(srcImage.get(), src.Width(), src.Height(), dstWidth, dstHeight);
    pixman_image_set_filter(srcImage.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, srcImage.get(), nullptr, dstImage.get(), 0, 0, 0, 0, 0, 0, dstWidth,
                                 dstHeight);
        benchmark::DoNotOptimize(dst.Data());
        benchmark::ClobberMemory();
    }
    SetPixels(state, dstWidth, dstHeight);
}

// Picture (0 device, 1 preview), destination width, height.
void GamePictureSizes(benchmark::internal::Benchmark* b) {
    // 2356 is the device picture's width at a height of 1440: 1800 * 1440 / 1100 = 2356.4,
    // truncated. The preview doubled is 576 x 384.
    b->Args({0, 2356, 1440})->Args({1, 576, 384})->Unit(benchmark::kMillisecond);
}

// Source width, height, destination width, height.
void ShrinkSizes(benchmark::internal::Benchmark* b) {
    // Ratios 1.25 and 2 on both axes.
    b->Args({1280, 960, 1024, 768})->Args({1280, 960, 640, 480})->Unit(benchmark::kMillisecond);
}
void GrowSizes(benchmark::internal::Benchmark* b) {
    // Ratios 2 and 1.25 on both axes.
    b->Args({640, 480, 1280, 960})->Args({1024, 768, 1280, 960})->Unit(benchmark::kMillisecond);
}

// Each of our functions and its pixman peer share one size list, so the results compare case by
// case.
BENCHMARK(BM_ResampleFiltered)->Apply(ShrinkSizes);
BENCHMARK(BM_PixmanSeparableConvolution)->Apply(ShrinkSizes);
BENCHMARK(BM_ResampleBilinear)->Apply(GrowSizes);
BENCHMARK(BM_PixmanBilinear)->Apply(GrowSizes);
BENCHMARK(BM_ResampleBilinearGamePicture)->Apply(GamePictureSizes);
BENCHMARK(BM_PixmanBilinearGamePicture)->Apply(GamePictureSizes);

}  // namespace

BENCHMARK_MAIN();
