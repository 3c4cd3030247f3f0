// The libretro core's cost per frame as a host sees it: the built blinkett_libretro.so loaded
// with dlopen, a game package given from memory, and retro_run timed frame by frame at 60 Hz
// while game A is played (the pad's left and right buttons in turn). Prints the median, the
// 99th percentile and the worst frame against the 16.7 ms a frame lasts.
//   build/bench/bench_libretro_core [GAME-ID] [FRAMES]
#include <libretro-common/libretro.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

unsigned frameNumber = 0;
bool RETRO_CALLCONV Environment(unsigned cmd, void* data) {
    switch (cmd) {
        case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
            return true;
        case RETRO_ENVIRONMENT_GET_CAN_DUPE:
            *static_cast<bool*>(data) = true;
            return true;
        default:
            return false;
    }
}
void RETRO_CALLCONV Video(const void*, unsigned, unsigned, size_t) {}
void RETRO_CALLCONV Sample(std::int16_t, std::int16_t) {}
size_t RETRO_CALLCONV Batch(const std::int16_t*, size_t frames) {
    return frames;
}
void RETRO_CALLCONV Poll() {}
std::int16_t RETRO_CALLCONV Input(unsigned port, unsigned device, unsigned, unsigned id) {
    if (port != 0 || device != RETRO_DEVICE_JOYPAD) {
        return 0;
    }
    // A for the first 20 frames starts game A; then left and right, a quarter second each.
    const unsigned f = frameNumber;
    if (f < 20) {
        return id == RETRO_DEVICE_ID_JOYPAD_A;
    }
    if (f < 80) {
        return 0;
    }
    const bool left = (f / 15) % 2 == 0;
    return (id == RETRO_DEVICE_ID_JOYPAD_L && left) || (id == RETRO_DEVICE_ID_JOYPAD_R && !left);
}

template <typename F>
F Symbol(void* so, const char* name) {
    void* s = dlsym(so, name);
    if (s == nullptr) {
        std::fprintf(stderr, "no %s in the core\n", name);
        std::exit(1);
    }
    return reinterpret_cast<F>(s);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string id = argc > 1 ? argv[1] : "IM02_JustYouWait";
    const int frames = argc > 2 ? std::atoi(argv[2]) : 3600;
    const std::string core = std::string(BK_BIN_DIR) + "/blinkett_libretro.so";
    const std::string path = std::string(BK_BIN_DIR) + "/Games/" + id + ".bkz";
    void* so = dlopen(core.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (so == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    Symbol<void (*)(retro_environment_t)>(so, "retro_set_environment")(Environment);
    Symbol<void (*)(retro_video_refresh_t)>(so, "retro_set_video_refresh")(Video);
    Symbol<void (*)(retro_audio_sample_t)>(so, "retro_set_audio_sample")(Sample);
    Symbol<void (*)(retro_audio_sample_batch_t)>(so, "retro_set_audio_sample_batch")(Batch);
    Symbol<void (*)(retro_input_poll_t)>(so, "retro_set_input_poll")(Poll);
    Symbol<void (*)(retro_input_state_t)>(so, "retro_set_input_state")(Input);
    Symbol<void (*)()>(so, "retro_init")();
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    retro_game_info info{path.c_str(), bytes.data(), bytes.size(), nullptr};
    const auto load0 = std::chrono::steady_clock::now();
    if (!Symbol<bool (*)(const retro_game_info*)>(so, "retro_load_game")(&info)) {
        std::fprintf(stderr, "%s does not load\n", path.c_str());
        return 1;
    }
    const double loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - load0).count();
    auto run = Symbol<void (*)()>(so, "retro_run");
    std::vector<double> us;
    for (frameNumber = 0; frameNumber < static_cast<unsigned>(frames); ++frameNumber) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::vector<double> sorted = us;
    std::sort(sorted.begin(), sorted.end());
    auto at = [&](double q) { return sorted[static_cast<std::size_t>(q * (sorted.size() - 1))]; };
    std::printf("%s: load %.1f ms; retro_run over %d frames at 60 Hz: median %.1f us, 99th percentile %.1f us, "
                "worst %.1f us (of 16667 us)\n",
                id.c_str(), loadMs, frames, at(0.5), at(0.99), sorted.back());
    Symbol<void (*)()>(so, "retro_unload_game")();
    Symbol<void (*)()>(so, "retro_deinit")();
    dlclose(so);
    return 0;
}
