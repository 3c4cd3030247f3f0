// The libretro core through its entry points, as a host drives it: a fake host answers the
// environment calls and keeps the frames, the sound and the messages the core hands it.
#include <libretro-common/libretro.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "data/game_config.h"
#include "data/package_manager.h"
#include "data/zip/package_archive.h"
#include "games/driver_registry.h"
#include "games/handheld_logic.h"
#include "games/sim_session.h"
#include "platform/surface.h"
#include "ui/device_view.h"

namespace bk {
namespace {

constexpr const char* kGame = "IM02_JustYouWait";

std::string GamePath(const std::string& id = kGame) {
    return std::string(BK_BIN_DIR) + "/Games/" + id + ".bkz";
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the host knows and keeps.
struct FakeHost {
    std::map<std::string, std::string> Options;
    bool OptionsChanged = false;
    std::vector<std::string> Messages;
    bool PixelFormatSet = false;
    bool GivesFrameTime = false;  // the host offers the frame time callback
    retro_frame_time_callback FrameTime{};
    retro_usec_t FrameUsec = 0;
    std::vector<std::uint32_t> Frame;  // the last frame handed over, rows packed
    unsigned Width = 0, Height = 0;
    std::vector<std::int16_t> Audio;   // everything handed over, interleaved stereo
    std::size_t AudioPerFrame = 0;     // samples of the last frame
    bool KeepFrames = true;            // copy each new frame into Frame
    std::map<unsigned, bool> Held;     // RetroPad ids held
    bool PointerPressed = false;
    std::int16_t PointerX = 0, PointerY = 0;
    retro_game_geometry Geometry{};  // the last one announced after loading
    bool AvInfoSet = false;          // announced with new buffers (a larger frame)
};
FakeHost* host = nullptr;

bool RETRO_CALLCONV Environment(unsigned cmd, void* data) {
    switch (cmd) {
        case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
            host->PixelFormatSet = *static_cast<retro_pixel_format*>(data) == RETRO_PIXEL_FORMAT_XRGB8888;
            return true;
        case RETRO_ENVIRONMENT_GET_VARIABLE: {
            auto* v = static_cast<retro_variable*>(data);
            auto it = host->Options.find(v->key);
            v->value = it == host->Options.end() ? nullptr : it->second.c_str();
            return it != host->Options.end();
        }
        case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
            *static_cast<bool*>(data) = host->OptionsChanged;
            host->OptionsChanged = false;
            return true;
        case RETRO_ENVIRONMENT_SET_MESSAGE:
            host->Messages.emplace_back(static_cast<retro_message*>(data)->msg);
            return true;
        case RETRO_ENVIRONMENT_SET_FRAME_TIME_CALLBACK:
            if (!host->GivesFrameTime) {
                return false;
            }
            host->FrameTime = *static_cast<retro_frame_time_callback*>(data);
            return true;
        case RETRO_ENVIRONMENT_SET_GEOMETRY:
            host->Geometry = *static_cast<retro_game_geometry*>(data);
            return true;
        case RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO:
            host->Geometry = static_cast<retro_system_av_info*>(data)->geometry;
            host->AvInfoSet = true;
            return true;
        case RETRO_ENVIRONMENT_SET_VARIABLES:
        case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
        case RETRO_ENVIRONMENT_SET_CONTROLLER_INFO:
        case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY:
        case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
            return true;
        default:
            return false;
    }
}

void RETRO_CALLCONV Video(const void* data, unsigned width, unsigned height, size_t pitch) {
    host->Width = width;
    host->Height = height;
    if (data == nullptr || !host->KeepFrames) {
        return;  // the same frame again
    }
    host->Frame.resize(static_cast<std::size_t>(width) * height);
    for (unsigned y = 0; y < height; ++y) {
        std::memcpy(&host->Frame[static_cast<std::size_t>(y) * width], static_cast<const std::uint8_t*>(data) + y * pitch,
                    width * 4);
    }
}

size_t RETRO_CALLCONV AudioBatch(const std::int16_t* data, size_t frames) {
    host->Audio.insert(host->Audio.end(), data, data + 2 * frames);
    host->AudioPerFrame += frames;
    return frames;
}

void RETRO_CALLCONV AudioSample(std::int16_t, std::int16_t) {}
void RETRO_CALLCONV Poll() {}

std::int16_t RETRO_CALLCONV InputState(unsigned port, unsigned device, unsigned, unsigned id) {
    if (port != 0) {
        return 0;
    }
    if (device == RETRO_DEVICE_JOYPAD) {
        return host->Held[id] ? 1 : 0;
    }
    if (device == RETRO_DEVICE_POINTER) {
        switch (id) {
            case RETRO_DEVICE_ID_POINTER_PRESSED:
                return host->PointerPressed ? 1 : 0;
            case RETRO_DEVICE_ID_POINTER_X:
                return host->PointerX;
            case RETRO_DEVICE_ID_POINTER_Y:
                return host->PointerY;
            default:
                return 0;
        }
    }
    return 0;
}

class LibretroCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = &host_;
        retro_set_environment(Environment);
        retro_set_video_refresh(Video);
        retro_set_audio_sample(AudioSample);
        retro_set_audio_sample_batch(AudioBatch);
        retro_set_input_poll(Poll);
        retro_set_input_state(InputState);
        retro_init();
    }
    void TearDown() override {
        if (loaded_) {
            retro_unload_game();
        }
        retro_deinit();
        host = nullptr;
    }

    // Loads the game from memory, as a host that reads the content itself gives it.
    void Load(const std::string& id = kGame) {
        bytes_ = ReadFile(GamePath(id));
        ASSERT_FALSE(bytes_.empty());
        std::string path = GamePath(id);
        retro_game_info info{path.c_str(), bytes_.data(), bytes_.size(), nullptr};
        ASSERT_TRUE(retro_load_game(&info));
        loaded_ = true;
    }

    // Runs frames, each `usec` long when the host gives frame times.
    void Run(int frames, retro_usec_t usec = 0) {
        for (int i = 0; i < frames; ++i) {
            host_.AudioPerFrame = 0;
            if (host_.FrameTime.callback != nullptr && usec > 0) {
                host_.FrameTime.callback(usec);
            }
            retro_run();
        }
    }

    HandheldLogic& Logic() {
        const DriverRow* row = DriverRegistry::FindRow(u"IM02_JustYouWait");
        return *row->CurrentLogic();
    }

    FakeHost host_;
    std::vector<std::uint8_t> bytes_;
    bool loaded_ = false;
};

TEST_F(LibretroCoreTest, FrameIsTheDeviceViewOfTheSegmentsAtThePackagesOwnSize) {
    Load();
    EXPECT_TRUE(host_.PixelFormatSet);
    retro_system_av_info av{};
    retro_get_system_av_info(&av);
    EXPECT_EQ(av.geometry.base_width, 1800u);
    EXPECT_EQ(av.geometry.base_height, 1100u);
    EXPECT_NEAR(av.geometry.aspect_ratio, 1800.0 / 1100.0, 1e-4);
    EXPECT_DOUBLE_EQ(av.timing.fps, 60.0);
    EXPECT_DOUBLE_EQ(av.timing.sample_rate, 48000.0);

    // 30 frames at 60 Hz are 0.5 s: 50 steps of the logic.
    Run(30);
    ASSERT_EQ(host_.Width, 1800u);
    ASSERT_EQ(host_.Height, 1100u);
    std::vector<std::uint32_t> frame = host_.Frame;
    retro_unload_game();
    loaded_ = false;

    // The same steps without the core, drawn by the device view.
    SimSession session(*DriverRegistry::FindRow(u"IM02_JustYouWait"));
    for (int i = 0; i < 50; ++i) {
        session.Step(0);
    }
    zip::PackageArchive package(GamePath());
    GameConfig config = ReadGameConfig(package);
    DeviceView view;
    view.BeginPictures(config, [&](std::u16string_view name) { return LoadPackagePicture(package, name); }, 1800,
                       1350, true);
    for (std::size_t i = 0; i < config.Segments.size(); ++i) {
        view.LoadSegmentPicture(i);
    }
    view.FinishPictures();
    platform::Surface surface(1800, 1350, 32);
    Rect all = surface.Bounds();
    view.Draw(surface, {&all, 1}, session.Segments(), 0);
    ASSERT_EQ(view.DeviceTop(), 250);
    std::size_t differing = 0;
    for (int y = 0; y < 1100; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(surface.Row(y + 250));
        for (int x = 0; x < 1800; ++x) {
            differing += (row[x] & 0xFFFFFF) != (frame[static_cast<std::size_t>(y) * 1800 + x] & 0xFFFFFF);
        }
    }
    EXPECT_EQ(differing, 0u);
}

TEST_F(LibretroCoreTest, TheLcdViewIsTheLcdAloneAtThePackagesScaleAndTheOptionSwitchesViews) {
    host_.Options = {{"blinkett_view", "LCD"}};
    Load();
    zip::PackageArchive package(GamePath());
    GameConfig config = ReadGameConfig(package);
    const Rect glass = LcdViewRect(config);
    const auto w = static_cast<unsigned>(glass.Width());
    const auto h = static_cast<unsigned>(glass.Height());
    retro_system_av_info av{};
    retro_get_system_av_info(&av);
    EXPECT_EQ(av.geometry.base_width, w);
    EXPECT_EQ(av.geometry.base_height, h);
    Run(30);
    ASSERT_EQ(host_.Width, w);
    ASSERT_EQ(host_.Height, h);

    // The LCD view of the same steps, at the LCD's own size.
    SimSession session(*DriverRegistry::FindRow(u"IM02_JustYouWait"));
    for (int i = 0; i < 50; ++i) {
        session.Step(0);
    }
    DeviceView view;
    view.BeginPictures(config, [&](std::u16string_view name) { return LoadPackagePicture(package, name); }, glass.Width(),
                       glass.Height(), true, bk::ViewKind::Lcd);
    for (std::size_t i = 0; i < config.Segments.size(); ++i) {
        view.LoadSegmentPicture(i);
    }
    view.FinishPictures();
    ASSERT_EQ(view.PictureRect(), (Rect{0, 0, glass.Width(), glass.Height()}));
    platform::Surface surface(glass.Width(), glass.Height(), 32);
    Rect all = surface.Bounds();
    view.Draw(surface, {&all, 1}, session.Segments(), 0);
    std::size_t differing = 0;
    for (unsigned y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(surface.Row(static_cast<std::int32_t>(y)));
        for (unsigned x = 0; x < w; ++x) {
            differing += (row[x] & 0xFFFFFF) != (host_.Frame[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF);
        }
    }
    EXPECT_EQ(differing, 0u);

    // The whole device is larger than the host was told: it gets new buffers, and the device.
    host_.Options["blinkett_view"] = "Device";
    host_.OptionsChanged = true;
    Run(2);
    EXPECT_TRUE(host_.AvInfoSet);
    EXPECT_EQ(host_.Geometry.base_width, 1800u);
    EXPECT_EQ(host_.Width, 1800u);
    EXPECT_EQ(host_.Height, 1100u);
    // Back to the LCD fits the buffers: the geometry alone.
    host_.AvInfoSet = false;
    host_.Options["blinkett_view"] = "LCD";
    host_.OptionsChanged = true;
    Run(2);
    EXPECT_FALSE(host_.AvInfoSet);
    EXPECT_EQ(host_.Geometry.base_width, w);
    EXPECT_EQ(host_.Width, w);
}

TEST_F(LibretroCoreTest, PadAStartsGameAAndItsBeepIsHeard) {
    Load();
    Run(20);
    EXPECT_LE(Logic().State, HandheldClock::kLastClockState);
    std::vector<std::uint32_t> before = host_.Frame;
    host_.Audio.clear();
    host_.Held[RETRO_DEVICE_ID_JOYPAD_A] = true;
    Run(20);
    host_.Held[RETRO_DEVICE_ID_JOYPAD_A] = false;
    Run(60);
    EXPECT_GT(Logic().State, HandheldClock::kLastClockState) << "game A runs";
    EXPECT_EQ(dynamic_cast<HandheldModes&>(Logic()).GameB, 0);
    EXPECT_NE(host_.Frame, before);
    // 80 frames of 800 samples, every one handed over, and not all silent.
    EXPECT_EQ(host_.Audio.size(), 80u * 800 * 2);
    EXPECT_TRUE(std::any_of(host_.Audio.begin(), host_.Audio.end(), [](std::int16_t s) { return s != 0; }));
}

TEST_F(LibretroCoreTest, SoundOptionOffIsSilent) {
    host_.Options = {{"blinkett_sound", "off"}};
    Load();
    Run(20);
    host_.Held[RETRO_DEVICE_ID_JOYPAD_A] = true;
    Run(20);
    host_.Held[RETRO_DEVICE_ID_JOYPAD_A] = false;
    Run(60);
    EXPECT_GT(Logic().State, HandheldClock::kLastClockState) << "game A runs";
    EXPECT_EQ(host_.Audio.size(), 100u * 800 * 2) << "silence is handed over all the same";
    EXPECT_TRUE(std::all_of(host_.Audio.begin(), host_.Audio.end(), [](std::int16_t s) { return s == 0; }));
}

TEST_F(LibretroCoreTest, StateSavedAndLoadedGivesTheSameFramesAndSound) {
    Load();
    host_.Held[RETRO_DEVICE_ID_JOYPAD_A] = true;
    Run(15);
    host_.Held[RETRO_DEVICE_ID_JOYPAD_A] = false;
    Run(7);  // mid-step, with the start beep still playing
    const std::size_t size = retro_serialize_size();
    ASSERT_GT(size, 0u);
    std::vector<std::uint8_t> state(size);
    ASSERT_TRUE(retro_serialize(state.data(), state.size()));

    // 500 frames with a button now and then, twice from the same state.
    auto play = [&] {
        std::vector<std::vector<std::uint32_t>> frames;
        host_.Audio.clear();
        for (int i = 0; i < 500; ++i) {
            host_.Held[RETRO_DEVICE_ID_JOYPAD_L] = i % 90 < 10;
            host_.Held[RETRO_DEVICE_ID_JOYPAD_R] = i % 70 > 60;
            Run(1);
            if (i % 10 == 0) {
                frames.push_back(host_.Frame);
            }
        }
        return std::make_pair(frames, host_.Audio);
    };
    auto first = play();
    EXPECT_EQ(retro_serialize_size(), size) << "one size for the whole game";
    ASSERT_TRUE(retro_unserialize(state.data(), state.size()));
    auto second = play();
    EXPECT_TRUE(first.first == second.first) << "the same frames";
    EXPECT_TRUE(first.second == second.second) << "the same sound";

    // A state cut short or of no use is refused, and the game goes on as it was.
    std::vector<std::uint8_t> shortState(state.begin(), state.end() - 100);
    EXPECT_FALSE(retro_unserialize(shortState.data(), shortState.size()));
    std::vector<std::uint8_t> damaged = state;
    damaged[10] ^= 0xFF;
    EXPECT_FALSE(retro_unserialize(damaged.data(), damaged.size()));
    EXPECT_FALSE(host_.Messages.empty());
    Run(1);
}

TEST_F(LibretroCoreTest, ClockKeepsDeviceTimeAtTheHostsFrameRate) {
    struct Case {
        bool frameTime;
        retro_usec_t usec;  // per frame, when the host gives frame times
        int frames;
    };
    // 60 Hz by the core's own rate and by the host's rounded frame time (fast-forward gives
    // that too), 50 Hz and 144 Hz by the host's frame times (144 Hz: 8640 frames of 6944 us
    // are 59.996 s, which the clock's 10 ms steps follow to within a step).
    const Case cases[] = {{false, 0, 3600}, {true, 16667, 3600}, {true, 16666, 3600}, {true, 20000, 3000},
                          {true, 6944, 8640}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.usec << " us");
        host_.GivesFrameTime = c.frameTime;
        host_.FrameTime = {};
        host_.KeepFrames = false;
        Load();
        // Out of the power-on state, where the clock stands while it is set.
        Logic().State = 1;
        Run(1, c.usec);
        auto ms = [&] {
            const HandheldLogic& l = Logic();
            return (std::int64_t{l.Hours} * 60 + l.Minutes) * 60000 + l.MinuteMillis;
        };
        const std::int64_t start = ms();
        Run(c.frames, c.usec);
        if (c.usec == 6944) {
            EXPECT_NEAR(ms() - start, 59996, 10);
        } else {
            EXPECT_EQ(ms() - start, 60000);
        }
        retro_unload_game();
        loaded_ = false;
    }
}

TEST_F(LibretroCoreTest, BestScoresAreTheSaveRam) {
    Load();
    ASSERT_EQ(retro_get_memory_size(RETRO_MEMORY_SAVE_RAM), 16u);
    auto* ram = static_cast<std::uint8_t*>(retro_get_memory_data(RETRO_MEMORY_SAVE_RAM));
    ASSERT_NE(ram, nullptr);
    EXPECT_EQ(retro_get_memory_data(RETRO_MEMORY_SYSTEM_RAM), nullptr);
    // The host writes the scores it kept; the game has them from the next frame on.
    ram[8] = 0x2C;
    ram[9] = 0x01;  // game A: 300
    ram[10] = 42;   // game B: 42
    Run(1);
    ModeScores scores;
    DriverRegistry::FindRow(u"IM02_JustYouWait")->CurrentLogic();
    GameDriver driver;
    ASSERT_TRUE(DriverRegistry::FindDriver(u"IM02_JustYouWait", driver));
    driver.BestScores(scores, false);
    EXPECT_EQ(scores, (ModeScores{300, 42}));
    // L2 is the Reset button, which clears them, and the save RAM follows.
    host_.Held[RETRO_DEVICE_ID_JOYPAD_L2] = true;
    Run(5);
    host_.Held[RETRO_DEVICE_ID_JOYPAD_L2] = false;
    Run(1);
    EXPECT_EQ(ram[8] | ram[9] << 8, 0);
    EXPECT_EQ(ram[10], 0);
}

TEST_F(LibretroCoreTest, PointerOnTheDevicePressesItsButton) {
    Load();
    Run(10);
    zip::PackageArchive package(GamePath());
    GameConfig config = ReadGameConfig(package);
    auto gameA = std::find_if(config.Buttons.begin(), config.Buttons.end(),
                              [](const ButtonEntry& b) { return b.Code == 1; });
    ASSERT_NE(gameA, config.Buttons.end());
    const std::vector<std::uint32_t> before = host_.Frame;
    host_.PointerPressed = true;
    host_.PointerX = static_cast<std::int16_t>((gameA->Left + gameA->Width / 2) * 0xFFFF / 1800 - 0x7FFF);
    host_.PointerY = static_cast<std::int16_t>((gameA->Top + gameA->Height / 2) * 0xFFFF / 1100 - 0x7FFF);
    Run(20);
    // Held, the button looks pressed.
    const std::uint32_t x = gameA->Left + gameA->Width / 2, y = gameA->Top + gameA->Height / 2;
    EXPECT_NE(host_.Frame[y * 1800 + x], before[y * 1800 + x]);
    host_.PointerPressed = false;
    Run(60);
    EXPECT_GT(Logic().State, HandheldClock::kLastClockState);
}

TEST_F(LibretroCoreTest, ContentThatIsNoGamePackageFailsWithAMessage) {
    std::vector<std::uint8_t> good = ReadFile(GamePath());
    const std::vector<std::uint8_t> language = ReadFile(std::string(BK_BIN_DIR) + "/Base/Base.bkz");
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* path;
    };
    const Case cases[] = {
        {"cut in half", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2), "half.bkz"},
        {"not a ZIP archive", std::vector<std::uint8_t>(5000, 0x5A), "noise.bkz"},
        {"a package without a game", language, "Base.bkz"},
        {"a missing file", {}, "/nonexistent/IM02_JustYouWait.bkz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host_.Messages.clear();
        retro_game_info info{c.path, c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size(), nullptr};
        EXPECT_FALSE(retro_load_game(&info));
        ASSERT_EQ(host_.Messages.size(), 1u);
        EXPECT_NE(host_.Messages[0].find("not a Blinkett game package"), std::string::npos) << host_.Messages[0];
        EXPECT_EQ(retro_serialize_size(), 0u);
        retro_run();  // nothing to run, and no harm
    }
    // The core is still good for a real game afterwards.
    Load();
    Run(2);
    EXPECT_EQ(host_.Width, 1800u);
}

}  // namespace
}  // namespace bk
