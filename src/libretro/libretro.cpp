// The libretro entry points: the host's calls translated for the core's game (core.h). Every
// entry point catches what the game might throw, so a damaged package costs the game and
// never the host.
#include <libretro-common/libretro.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "data/game_config.h"
#include "libretro/core.h"

#ifndef BK_VERSION
// Used when the build gives no version; it only fills library_version.
#define BK_VERSION "0"
#endif

using bk::ButtonMask;
using bk::libretro::Core;
using bk::libretro::CoreOptions;
using bk::libretro::FrameInput;

namespace {

// The host's callbacks and what the core has told the host, filled by the retro_set_* calls and
// kept in one instance.
struct Host {
    retro_environment_t Environment = nullptr;
    retro_video_refresh_t Video = nullptr;
    retro_audio_sample_t Sample = nullptr;
    retro_audio_sample_batch_t Batch = nullptr;
    retro_input_poll_t Poll = nullptr;
    retro_input_state_t Input = nullptr;
    retro_log_printf_t Log = nullptr;
    // With None on port 0 the pad goes unread, though the pointer is still read.
    unsigned PortDevice = RETRO_DEVICE_JOYPAD;
    // Whether the host takes a null frame as a repeat of the last one.
    bool CanDupe = false;
    // Set false after a load, a reset, a state load or a size change, so that the next frame is
    // sent in full even when unchanged.
    bool FrameShown = false;
    // The largest frame announced to the host.
    unsigned MaxWidth = 0;
    unsigned MaxHeight = 0;
    retro_usec_t FrameTime = -1;  // the host's time since the last frame, -1 when it gives none
};

Host host;
// Created in retro_init and destroyed in retro_deinit.
std::unique_ptr<Core> core;

void Log(retro_log_level level, const std::string& text) {
    if (host.Log != nullptr) {
        // The host's logger when it gave one, otherwise standard error.
        host.Log(level, "[Blinkett] %s\n", text.c_str());
    } else {
        std::fprintf(stderr, "[Blinkett] %s\n", text.c_str());
    }
}

// A message on the host's screen (and in its log).
void Tell(const std::string& text, retro_log_level level, unsigned ms) {
    Log(level, text);
    if (host.Environment == nullptr) {
        return;
    }
    // An on-screen notification for ms milliseconds at priority 3, with -1 for no progress bar.
    retro_message_ext ext{text.c_str(), ms, 3, level, RETRO_MESSAGE_TARGET_OSD, RETRO_MESSAGE_TYPE_NOTIFICATION, -1};
    if (!host.Environment(RETRO_ENVIRONMENT_SET_MESSAGE_EXT, &ext)) {
        // A host without the extended message gets the plain one, timed in 60 Hz frames: 2000 ms
        // become 120 frames.
        retro_message plain{text.c_str(), ms * 60 / 1000};
        host.Environment(RETRO_ENVIRONMENT_SET_MESSAGE, &plain);
    }
}

// The core options, each a key and "Label; first value|...", the first value the default.
// The view's values are those of bk::libretro::ViewKind in their order.
retro_variable kVariables[] = {
    {"blinkett_view", "View; Device|LCD"},
    {"blinkett_lcd_shadow", "LCD shadow (unlit segments); 0%|10%|20%|30%|40%"},
    {"blinkett_sound", "Sound; on|off"},
    {"blinkett_volume", "Sound volume; 100%|90%|80%|70%|60%|50%|40%|30%|20%|10%"},
    {"blinkett_system_time", "Clock from the system time; off|on"},
    {"blinkett_autoplay", "Automatic player; off|on"},
    {nullptr, nullptr},
};

// Gives an empty string when there is no host or it lacks the option, so each reading in
// ReadOptions falls back to its default.
const char* Variable(const char* key) {
    retro_variable v{key, nullptr};
    if (host.Environment != nullptr && host.Environment(RETRO_ENVIRONMENT_GET_VARIABLE, &v) && v.value != nullptr) {
        return v.value;
    }
    return "";
}

CoreOptions ReadOptions() {
    CoreOptions o;
    // Any value but "LCD" gives the device view.
    o.View = std::strcmp(Variable("blinkett_view"), "LCD") == 0 ? bk::libretro::ViewKind::Lcd
                                                                 : bk::libretro::ViewKind::Device;
    // atoi stops at the percent sign, so "30%" gives 30 and an empty value gives 0.
    o.LcdShadow = std::atoi(Variable("blinkett_lcd_shadow"));
    o.Sound = std::strcmp(Variable("blinkett_sound"), "off") != 0;
    const char* volume = Variable("blinkett_volume");
    // An empty value is checked first, since atoi would give 0 and mute the game.
    o.Volume = *volume != '\0' ? std::atoi(volume) : 100;
    o.SystemTime = std::strcmp(Variable("blinkett_system_time"), "on") == 0;
    o.Autoplay = std::strcmp(Variable("blinkett_autoplay"), "on") == 0;
    return o;
}

void AnnounceGeometry() {
    const bk::libretro::FrameView* view = core->View();
    const auto w = static_cast<unsigned>(view->Width());
    const auto h = static_cast<unsigned>(view->Height());
    retro_system_av_info av{};
    // The display aspect is width times pixel aspect over height, and the maxima never shrink
    // below what the host was told.
    av.geometry = {w, h, std::max(w, host.MaxWidth), std::max(h, host.MaxHeight),
                   static_cast<float>(view->Width() * view->PixelAspect() / view->Height())};
    // A frame within the announced maxima needs only new geometry: 300 x 200 after 600 x 400 fits,
    // while anything larger than the largest ever announced does not.
    if (w <= host.MaxWidth && h <= host.MaxHeight) {
        host.Environment(RETRO_ENVIRONMENT_SET_GEOMETRY, &av.geometry);
        return;
    }
    // A frame larger than the host was told to expect needs its buffers made anew.
    av.timing.fps = Core::kFramesPerSecond;
    av.timing.sample_rate = bk::WaveMixer::kSampleRate;
    // Remembered, so that later frames up to this size need only SET_GEOMETRY.
    host.MaxWidth = av.geometry.max_width;
    host.MaxHeight = av.geometry.max_height;
    host.Environment(RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO, &av);
}

void ApplyOptions() {
    // Geometry is announced only when SetOptions reports a new size, and the frame is then marked
    // unsent so it goes out whole.
    if (core->SetOptions(ReadOptions()) && host.Environment != nullptr) {
        AnnounceGeometry();
        host.FrameShown = false;
    }
    // The automatic player's option only for the games that have one.
    retro_core_option_display display{"blinkett_autoplay", core->HasAutoplay()};
    host.Environment(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY, &display);
}

void RETRO_CALLCONV OnFrameTime(retro_usec_t usec) {
    // The host reports the time since the previous frame before each retro_run, and FrameUnits
    // reads it.
    host.FrameTime = usec;
}

// The RetroPad as the desktop's pad, and L2 the Reset button, apart from the others since it
// clears the best scores.
struct PadButton {
    unsigned Id;
    ButtonMask Device;
    const char* Name;
};
// Each of these maps one pad button to one device button; the d-pad and Start are read apart, as
// directions and pause.
constexpr PadButton kPadButtons[] = {
    {RETRO_DEVICE_ID_JOYPAD_A, bk::ButtonGameA, "Game A"},
    {RETRO_DEVICE_ID_JOYPAD_B, bk::ButtonGameB, "Game B"},
    {RETRO_DEVICE_ID_JOYPAD_X, bk::ButtonTime, "Time"},
    {RETRO_DEVICE_ID_JOYPAD_Y, bk::ButtonAlarm, "Alarm"},
    {RETRO_DEVICE_ID_JOYPAD_L, bk::ButtonLeft, "Left button"},
    {RETRO_DEVICE_ID_JOYPAD_R, bk::ButtonRight, "Right button"},
    {RETRO_DEVICE_ID_JOYPAD_L2, bk::ButtonReset, "Reset (clears the best scores)"},
};

void DescribeInput() {
    // Static, since the host may keep the pointer; the entry without a description ends the list.
    static const retro_input_descriptor kDescriptors[] = {
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A, "Game A"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "Game B"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_X, "Time"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_Y, "Alarm"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_L, "Left button"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_R, "Right button"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_L2, "Reset (clears the best scores)"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_LEFT, "Left / corner buttons"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_RIGHT, "Right / corner buttons"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_UP, "Upper corner buttons"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_DOWN, "Lower corner buttons"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START, "Pause"},
        {0, 0, 0, 0, nullptr},
    };
    host.Environment(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, const_cast<retro_input_descriptor*>(kDescriptors));
}

FrameInput ReadInput() {
    FrameInput in;
    if (host.Input == nullptr) {
        return in;
    }
    if (host.PortDevice != RETRO_DEVICE_NONE) {
        auto held = [](unsigned id) { return host.Input(0, RETRO_DEVICE_JOYPAD, 0, id) != 0; };
        for (const PadButton& b : kPadButtons) {
            if (held(b.Id)) {
                in.Buttons |= b.Device;
            }
        }
        in.Pad = {held(RETRO_DEVICE_ID_JOYPAD_LEFT), held(RETRO_DEVICE_ID_JOYPAD_RIGHT),
                  held(RETRO_DEVICE_ID_JOYPAD_UP), held(RETRO_DEVICE_ID_JOYPAD_DOWN)};
        // Passed on as held; RunFrame toggles pause on the press.
        in.Pause = held(RETRO_DEVICE_ID_JOYPAD_START);
    }
    // The pointer spans the frame from -0x7FFF to 0x7FFF each way.
    if (host.Input(0, RETRO_DEVICE_POINTER, 0, RETRO_DEVICE_ID_POINTER_PRESSED) != 0) {
        const bk::libretro::FrameView* view = core->View();
        const std::int64_t x = host.Input(0, RETRO_DEVICE_POINTER, 0, RETRO_DEVICE_ID_POINTER_X);
        const std::int64_t y = host.Input(0, RETRO_DEVICE_POINTER, 0, RETRO_DEVICE_ID_POINTER_Y);
        in.PointerPressed = true;
        // -0x7FFF maps to pixel 0 and 0x7FFF to the last pixel: with a width of 640, 0 gives 32767
        // * 640 / 65535 = 319 and 0x7FFF gives 639. The product is computed in 64 bits.
        in.PointerX = static_cast<std::int32_t>((x + 0x7FFF) * view->Width() / 0xFFFF);
        in.PointerY = static_cast<std::int32_t>((y + 0x7FFF) * view->Height() / 0xFFFF);
    }
    return in;
}

// The time the frame stands for: the host's own measure when it gives one (the real time
// between frames, or exactly one frame under fast-forward), else one frame at 60 Hz. A time
// within a microsecond of one 60 Hz frame is one exactly, so that rounding to whole
// microseconds does not make the clock drift.
std::int64_t FrameUnits() {
    // No callback or no time yet means exactly one 60 Hz frame, 800,000 units.
    if (host.FrameTime <= 0) {
        return Core::kNominalFrameUnits;
    }
    const std::int64_t units = host.FrameTime * Core::kUnitsPerMicrosecond;
    // For example, 16,667 microseconds give 800,016 units, 16 from nominal, so exactly 800,000;
    // 33,333 microseconds from a 30 Hz host give 1,599,984 units and are kept as they are.
    return std::llabs(units - Core::kNominalFrameUnits) <= Core::kUnitsPerMicrosecond ? Core::kNominalFrameUnits
                                                                                     : units;
}

}  // namespace

RETRO_API unsigned retro_api_version(void) {
    return RETRO_API_VERSION;
}

RETRO_API void retro_set_environment(retro_environment_t cb) {
    host.Environment = cb;
    retro_log_callback log{};
    host.Log = cb(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &log) ? log.log : nullptr;
    bool noGame = false;
    // A game is required, since without one there is nothing to run.
    cb(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &noGame);
    cb(RETRO_ENVIRONMENT_SET_VARIABLES, kVariables);
    // Static, since the host may keep these pointers; port 0 offers the RetroPad or nothing, and
    // the null entry ends the list of ports.
    static const retro_controller_description kPads[] = {
        {"RetroPad", RETRO_DEVICE_JOYPAD},
        {"None", RETRO_DEVICE_NONE},
    };
    static const retro_controller_info kPorts[] = {{kPads, 2}, {nullptr, 0}};
    cb(RETRO_ENVIRONMENT_SET_CONTROLLER_INFO, const_cast<retro_controller_info*>(kPorts));
}

RETRO_API void retro_set_video_refresh(retro_video_refresh_t cb) {
    host.Video = cb;
}
RETRO_API void retro_set_audio_sample(retro_audio_sample_t cb) {
    host.Sample = cb;
}
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb) {
    host.Batch = cb;
}
RETRO_API void retro_set_input_poll(retro_input_poll_t cb) {
    host.Poll = cb;
}
RETRO_API void retro_set_input_state(retro_input_state_t cb) {
    host.Input = cb;
}

RETRO_API void retro_init(void) {
    core = std::make_unique<Core>();
    // Game messages such as pause or a view that cannot be shown appear on screen for 2 seconds.
    core->Notify = [](const std::string& text) { Tell(text, RETRO_LOG_INFO, 2000); };
}

RETRO_API void retro_deinit(void) {
    core.reset();
    // The host state goes back to its defaults so that a later retro_init starts like the first.
    host.FrameTime = -1;
    host.PortDevice = RETRO_DEVICE_JOYPAD;
}

RETRO_API void retro_get_system_info(retro_system_info* info) {
    std::memset(info, 0, sizeof *info);
    info->library_name = "Blinkett";
    info->library_version = BK_VERSION;
    info->valid_extensions = "bkz";
    // The host may hand the package over in memory; Load copies it, or reads the path when no data
    // comes.
    info->need_fullpath = false;
    info->block_extract = false;
}

RETRO_API void retro_get_system_av_info(retro_system_av_info* info) {
    std::memset(info, 0, sizeof *info);
    // Before a game is loaded there is no view, so 640 x 480 with square pixels is announced.
    const bk::libretro::FrameView* view = core ? core->View() : nullptr;
    const unsigned w = view != nullptr ? static_cast<unsigned>(view->Width()) : 640;
    const unsigned h = view != nullptr ? static_cast<unsigned>(view->Height()) : 480;
    const double aspect = view != nullptr ? view->PixelAspect() : 1.0;
    info->geometry = {w, h, w, h, static_cast<float>(w * aspect / h)};
    // AnnounceGeometry compares later frames against these maxima.
    host.MaxWidth = w;
    host.MaxHeight = h;
    info->timing.fps = Core::kFramesPerSecond;
    info->timing.sample_rate = bk::WaveMixer::kSampleRate;
}

RETRO_API void retro_set_controller_port_device(unsigned port, unsigned device) {
    if (port == 0) {
        // Only port 0 is read, and any device but None is taken as the RetroPad.
        host.PortDevice = device == RETRO_DEVICE_NONE ? RETRO_DEVICE_NONE : RETRO_DEVICE_JOYPAD;
    }
}

RETRO_API void retro_reset(void) {
    try {
        if (core) {
            core->Reset();
            // The restarted game's first frame is sent whole even when unchanged.
            host.FrameShown = false;
        }
    } catch (const std::exception& e) {
        Tell(std::string("The game cannot start anew: ") + e.what(), RETRO_LOG_ERROR, 5000);
    }
}

RETRO_API void retro_run(void) {
    if (!core || !core->Loaded()) {
        return;
    }
    bool updated = false;
    // Options come first, so a changed view is in place for this frame.
    if (host.Environment(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &updated) && updated) {
        ApplyOptions();
    }
    if (host.Poll != nullptr) {
        host.Poll();
    }
    bool changed = false;
    try {
        changed = core->RunFrame(ReadInput(), FrameUnits());
    } catch (const std::exception& e) {
        Tell(std::string("The game stopped: ") + e.what(), RETRO_LOG_ERROR, 5000);
        core->Unload();
        host.Environment(RETRO_ENVIRONMENT_SHUTDOWN, nullptr);
        return;
    }
    const bk::libretro::FrameView* view = core->View();
    // A whole frame when the picture changed, when none was sent since a load or resize, or when
    // the host cannot repeat frames; otherwise null repeats the last one.
    if (changed || !host.FrameShown || !host.CanDupe) {
        host.Video(view->Pixels(), static_cast<unsigned>(view->Width()), static_cast<unsigned>(view->Height()),
                   view->Pitch());
        host.FrameShown = true;
    } else {
        host.Video(nullptr, static_cast<unsigned>(view->Width()), static_cast<unsigned>(view->Height()),
                   view->Pitch());
    }
    const std::vector<std::int16_t>& audio = core->AudioSamples();
    std::size_t done = 0;
    const std::size_t frames = audio.size() / 2;
    // The host may take fewer frames than offered; the rest is offered again until all are taken
    // or it takes none, and then the remainder is dropped.
    while (host.Batch != nullptr && done < frames) {
        const std::size_t taken = host.Batch(audio.data() + 2 * done, frames - done);
        if (taken == 0) {
            break;
        }
        done += taken;
    }
}

RETRO_API bool retro_load_game(const retro_game_info* game) {
    if (!core || game == nullptr) {
        return false;
    }
    retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
    // Frame views draw XRGB8888 pixels, so a host that cannot show them cannot run the game.
    if (!host.Environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) {
        Log(RETRO_LOG_ERROR, "the front end cannot show XRGB8888 frames");
        return false;
    }
    std::span<const std::uint8_t> bytes;
    // Empty bytes make Load read the file at the path.
    if (game->data != nullptr && game->size > 0) {
        bytes = {static_cast<const std::uint8_t*>(game->data), game->size};
    }
    std::string error;
    bool loaded = false;
    try {
        // Options are read before Load, so the first view is built of the chosen kind, with the
        // clock and volume settings in place.
        core->SetOptions(ReadOptions());
        loaded = core->Load(bytes, game->path != nullptr ? game->path : "", error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!loaded) {
        Tell("This is not a Blinkett game package: " + error, RETRO_LOG_ERROR, 5000);
        return false;
    }
    DescribeInput();
    bool dupe = false;
    host.CanDupe = host.Environment(RETRO_ENVIRONMENT_GET_CAN_DUPE, &dupe) && dupe;
    // Until the host reports a frame time, frames count as nominal.
    host.FrameTime = -1;
    // The reference is one 60 Hz frame, 16,666 microseconds.
    retro_frame_time_callback frameTime{OnFrameTime, 1000000 / Core::kFramesPerSecond};
    host.Environment(RETRO_ENVIRONMENT_SET_FRAME_TIME_CALLBACK, &frameTime);
    host.FrameShown = false;
    // The options match those Load used, so this only shows or hides the automatic player's option
    // for the game.
    ApplyOptions();
    return true;
}

RETRO_API bool retro_load_game_special(unsigned, const retro_game_info*, size_t) {
    // No special content types are offered.
    return false;
}

RETRO_API void retro_unload_game(void) {
    if (core) {
        core->Unload();
    }
}

RETRO_API unsigned retro_get_region(void) {
    // NTSC matches the 60 frames per second announced.
    return RETRO_REGION_NTSC;
}

RETRO_API size_t retro_serialize_size(void) {
    // Fixed for each game from Load on, and 0 without a game or core.
    return core ? core->StateSize() : 0;
}

RETRO_API bool retro_serialize(void* data, size_t size) {
    try {
        // False when no game is loaded or the host's buffer is smaller than StateSize.
        return core && core->SaveState({static_cast<std::uint8_t*>(data), size});
    } catch (const std::exception& e) {
        Log(RETRO_LOG_ERROR, std::string("the state cannot be saved: ") + e.what());
        return false;
    }
}

RETRO_API bool retro_unserialize(const void* data, size_t size) {
    if (!core) {
        return false;
    }
    std::string error;
    try {
        if (core->LoadState({static_cast<const std::uint8_t*>(data), size}, error)) {
            // The loaded picture is sent whole on the next frame.
            host.FrameShown = false;
            return true;
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    Tell("The state cannot be loaded: " + error, RETRO_LOG_WARN, 3000);
    return false;
}

// No cheats are offered; both calls do nothing.
RETRO_API void retro_cheat_reset(void) {}
RETRO_API void retro_cheat_set(unsigned, bool, const char*) {}

RETRO_API void* retro_get_memory_data(unsigned id) {
    // The 16 save RAM bytes are exposed only while a game is loaded; a saved file the host writes
    // into them is adopted on the next frame.
    return id == RETRO_MEMORY_SAVE_RAM && core && core->Loaded() ? core->SaveRam() : nullptr;
}

RETRO_API size_t retro_get_memory_size(unsigned id) {
    return id == RETRO_MEMORY_SAVE_RAM && core && core->Loaded() ? Core::kSaveRamSize : 0;
}
