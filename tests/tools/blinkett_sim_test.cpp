// blinkett-sim as its users run it: a separate process fed through pipes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "games/driver_registry.h"

namespace {

const std::string kSim = std::string(BK_BIN_DIR) + "/blinkett-sim";

// The power-on picture of the egg game: all segments but the PM mark (44) and the dark parts
// of "2:00" (48, 51, 59, 66).
const std::string kEggPowerOn =
    "step=1 state=0 score=0 misses=0 sound=-1 "
    "segs=11111111111111111111111111111111111111111111011101101111111011111101111111";

// A running blinkett-sim with pipes to its standard input, output and error.
class SimProcess {
public:
    explicit SimProcess(const std::vector<std::string>& args) {
        int in[2], out[2], err[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        EXPECT_EQ(pipe(err), 0);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
                close(fd);
            }
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(kSim.c_str()));
            for (const std::string& arg : args) {
                argv.push_back(const_cast<char*>(arg.c_str()));
            }
            argv.push_back(nullptr);
            execv(kSim.c_str(), argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        close(err[1]);
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
        signal(SIGPIPE, SIG_IGN);
    }

    ~SimProcess() {
        CloseInput();
        if (pid_ > 0) {
            Wait();
        }
        close(out_);
        close(err_);
    }

    void Write(const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(in_, text.data() + done, text.size() - done);
            if (n <= 0) {
                return;
            }
            done += static_cast<std::size_t>(n);
        }
    }

    void CloseInput() {
        if (in_ >= 0) {
            close(in_);
            in_ = -1;
        }
    }

    // The next line of standard output, waiting at most `seconds`; empty on timeout or end.
    std::string ReadLine(int seconds) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (true) {
            std::size_t newline = outBuffer_.find('\n');
            if (newline != std::string::npos) {
                std::string line = outBuffer_.substr(0, newline);
                outBuffer_.erase(0, newline + 1);
                return line;
            }
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd fd{out_, POLLIN, 0};
            if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
                return {};
            }
            char chunk[4096];
            ssize_t n = read(out_, chunk, sizeof chunk);
            if (n <= 0) {
                return {};
            }
            outBuffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Reads both outputs to their end and returns the exit status.
    int Wait() {
        bool outOpen = true, errOpen = true;
        while (outOpen || errOpen) {
            pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
            if (poll(fds, 2, 30000) <= 0) {
                kill(pid_, SIGKILL);
                break;
            }
            char chunk[65536];
            for (int i = 0; i < 2; ++i) {
                if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) {
                    continue;
                }
                ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
                if (n <= 0) {
                    (i == 0 ? outOpen : errOpen) = false;
                    if (i == 0) {
                        fds[0].fd = -1;
                    }
                } else {
                    (i == 0 ? outBuffer_ : errBuffer_).append(chunk, static_cast<std::size_t>(n));
                }
            }
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string& Out() const { return outBuffer_; }
    const std::string& Err() const { return errBuffer_; }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    std::string outBuffer_, errBuffer_;
};

struct Result {
    int Status;
    std::string Out, Err;
};

Result RunSim(const std::vector<std::string>& args, const std::string& input) {
    SimProcess sim(args);
    sim.Write(input);
    sim.CloseInput();
    int status = sim.Wait();
    return {status, sim.Out(), sim.Err()};
}

TEST(BlinkettSimTest, PrintsThePowerOnPicture) {
    Result r = RunSim({"EG26_Egg"}, "run 1\ndump\n");
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, kEggPowerOn + "\n");
    EXPECT_EQ(r.Err, "");
}

TEST(BlinkettSimTest, IgnoresCommentsBlankLinesAndSpacing) {
    Result r = RunSim({"EG26_Egg"}, "# power-on\n\n   \nrun 1\r\n  dump  \r\n#dump\n");
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, kEggPowerOn + "\n");
}

TEST(BlinkettSimTest, UnknownIdIsReported) {
    Result r = RunSim({"eg26_egg"}, "run 1\ndump\n");
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "Cannot find module eg26_egg\n");
}

TEST(BlinkettSimTest, MalformedCommandsStopWithTheirLineNumber) {
    struct Case {
        const char* Game;
        std::string Input;
        std::string Err;
    };
    for (const Case& c : {
             Case{"EG26_Egg", "run 1\n\nfly 3\nrun 1\n", "line 3: unknown command \"fly\"\n"},
             Case{"EG26_Egg", "hold 0x1\n", "line 1: usage: hold MASK N\n"},
             Case{"EG26_Egg", "hold 1 2 3\n", "line 1: usage: hold MASK N\n"},
             Case{"EG26_Egg", "hold 0xZZ 1\n", "line 1: bad button mask \"0xZZ\"\n"},
             Case{"EG26_Egg", "hold 4294967296 1\n", "line 1: bad button mask \"4294967296\"\n"},
             Case{"EG26_Egg", "hold -1 1\n", "line 1: bad button mask \"-1\"\n"},
             Case{"EG26_Egg", "run -1\n", "line 1: bad step count \"-1\"\n"},
             Case{"EG26_Egg", "run 1x\n", "line 1: bad step count \"1x\"\n"},
             Case{"EG26_Egg", "run\n", "line 1: usage: run N\n"},
             Case{"EG26_Egg", "clock 1\n", "line 1: usage: clock H M\n"},
             Case{"EG26_Egg", "clock one 2\n", "line 1: bad clock time \"one 2\"\n"},
             Case{"EG26_Egg", "clock 9999999999 2\n", "line 1: bad clock time \"9999999999 2\"\n"},
             Case{"EG26_Egg", "clear-misses now\n", "line 1: usage: clear-misses\n"},
             Case{"EG26_Egg", "dump 2\n", "line 1: usage: dump\n"},
             Case{"EG26_Egg", "# no automatic player here\nauto 5\n",
                  "line 2: auto: this game has no automatic player\n"},
             Case{"CE01_Rhythm", "auto 0\n", "line 1: auto: this game has no automatic player\n"},
         }) {
        SCOPED_TRACE(c.Input);
        Result r = RunSim({c.Game}, c.Input);
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Err, c.Err);
        EXPECT_EQ(r.Out, "");
    }
    // What came before the malformed line was done.
    Result r = RunSim({"EG26_Egg"}, "run 1\ndump\nrun x\ndump\n");
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, kEggPowerOn + "\n");
}

TEST(BlinkettSimTest, TraceSeedAndMaskForms) {
    // --trace adds a line per step; a mask may be decimal or hexadecimal. Time decides the
    // first step, which draws nothing; the second shows the alarm time, 12:00 PM.
    Result traced = RunSim({"CE01_Rhythm", "--trace"}, "hold 0x4 2\ndump\n");
    Result decimal = RunSim({"--trace", "CE01_Rhythm"}, "hold 4 2\ndump\n");
    EXPECT_EQ(traced.Status, 0);
    EXPECT_EQ(traced.Out, decimal.Out);
    EXPECT_EQ(traced.Out,
              "step=1 state=3 score=0 misses=0 sound=-1 segs=00000000000000000000000000\n"
              "step=2 state=4 score=0 misses=0 sound=-1 segs=00111110110111111101111110\n"
              "step=2 state=4 score=0 misses=0 sound=-1 segs=00111110110111111101111110\n");

    // The same seed gives the same game; another seed another one.
    const std::string game = "hold 0x2 2\nrun 3000\ndump\n";
    Result a = RunSim({"EG26_Egg", "--seed", "42", "--trace"}, game);
    Result b = RunSim({"EG26_Egg", "--trace", "--seed", "42"}, game);
    Result c = RunSim({"EG26_Egg", "--seed", "43", "--trace"}, game);
    EXPECT_EQ(a.Status, 0);
    EXPECT_EQ(a.Out, b.Out);
    EXPECT_NE(a.Out, c.Out);
}

TEST(BlinkettSimTest, AnswersEachCommandAtOnce) {
    // A driving program waits for each answer before it sends the next command.
    SimProcess sim({"EG26_Egg", "--seed", "1"});
    sim.Write("run 1\ndump\n");
    EXPECT_EQ(sim.ReadLine(20), kEggPowerOn);
    sim.Write("hold 0x1 2\ndump\n");
    EXPECT_EQ(sim.ReadLine(20).substr(0, 46), "step=3 state=4 score=0 misses=0 sound=-1 segs=");
    sim.CloseInput();
    EXPECT_EQ(sim.Wait(), 0);
}

TEST(BlinkettSimTest, UsageErrors) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"EG26_Egg", "--seed"},
                                                 {"EG26_Egg", "--seed", "x"},
                                                 {"EG26_Egg", "--fast"},
                                                 {"EG26_Egg", "CE01_Rhythm"}}) {
        Result r = RunSim(args, "");
        EXPECT_EQ(r.Status, 2);
        EXPECT_NE(r.Err.find("blinkett-sim GAME-ID [--seed N] [--trace]\n"), std::string::npos);
    }
    Result help = RunSim({"--help"}, "");
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Out.rfind("blinkett-sim GAME-ID [--seed N] [--trace]\n", 0), 0u);
}

TEST(BlinkettSimTest, RunsEveryRegisteredGame) {
    // Power-on, then a game B (or for the plain clock, its time setting) for 20 s: each id
    // answers both dumps with one character per segment of its capacity.
    for (const bk::DriverRow& row : bk::DriverRegistry::Rows()) {
        std::string id;
        for (char16_t c : row.GameId) {
            id += static_cast<char>(c);
        }
        SCOPED_TRACE(id);
        Result r = RunSim({id, "--seed", "2"}, "run 1\ndump\nhold 0x2 2\nrun 2000\ndump\n");
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, "");
        std::size_t first = r.Out.find('\n');
        ASSERT_NE(first, std::string::npos);
        EXPECT_EQ(r.Out.find("step=1 state=0 "), 0u);
        EXPECT_EQ(r.Out.find("step=2003 ", first), first + 1);
        for (const std::string& line : {r.Out.substr(0, first), r.Out.substr(first + 1)}) {
            std::size_t at = line.find("segs=");
            ASSERT_NE(at, std::string::npos);
            std::string bits = line.substr(at + 5);
            if (!bits.empty() && bits.back() == '\n') {
                bits.pop_back();
            }
            EXPECT_EQ(bits.size(), static_cast<std::size_t>(row.Settings.SegmentCapacity));
            EXPECT_EQ(bits.find_first_not_of("01"), std::string::npos);
        }
    }
}

// A directory of its own for the state files of one test.
class StateFiles {
public:
    StateFiles() : dir_(std::filesystem::temp_directory_path() / ("blinkett-sim-states-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(dir_);
    }
    ~StateFiles() { std::filesystem::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

private:
    std::filesystem::path dir_;
};

// The status lines of an output without their step counts.
std::vector<std::string> WithoutSteps(const std::string& out) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = out.substr(start, end - start);
        lines.push_back(line.substr(line.find(' ')));
    }
    return lines;
}

TEST(BlinkettSimTest, ALoadedStateGoesOnAsTheRunThatNeverStopped) {
    // One process saves and runs on, another loads with another seed and runs as far: the same
    // picture before and after, for every game.
    StateFiles files;
    for (const bk::DriverRow& row : bk::DriverRegistry::Rows()) {
        std::string id(row.GameId.begin(), row.GameId.end());
        SCOPED_TRACE(id);
        std::string state = files.Path(id + " state.bin");
        Result saving = RunSim({id}, "hold 1 5\nrun 500\ndump\nsave " + state + "\nrun 300\ndump\n");
        Result loading = RunSim({id, "--seed", "9"}, "load " + state + "\ndump\nrun 300\ndump\n");
        EXPECT_EQ(saving.Status, 0) << saving.Err;
        EXPECT_EQ(loading.Status, 0) << loading.Err;
        std::vector<std::string> saved = WithoutSteps(saving.Out);
        std::vector<std::string> loaded = WithoutSteps(loading.Out);
        ASSERT_EQ(saved.size(), 2u);
        EXPECT_EQ(loaded, saved);
        EXPECT_EQ(loading.Out.find("step=0 "), 0u) << "the count of the second process's own steps";
    }
}

TEST(BlinkettSimTest, ARefusedStateStopsTheRunWithItsReason) {
    StateFiles files;
    const std::string fire = files.Path("fire.bin");
    const std::string cut = files.Path("cut.bin");
    ASSERT_EQ(RunSim({"FR27_Fire"}, "run 3\nsave " + fire + "\n").Status, 0);
    {
        std::ifstream in(fire, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, 30);
    }
    struct Case {
        std::string Input;
        std::string Err;
    };
    for (const Case& c : {
             Case{"run 2\nload " + fire + "\ndump\n",
                  "line 2: " + fire + ": the state is of another game (FR27_Fire)\n"},
             Case{"load " + cut + "\n", "line 1: " + cut + ": the state is truncated (30 of "},
             Case{"load " + files.Path("none.bin") + "\n", "line 1: cannot open " + files.Path("none.bin") + "\n"},
             Case{"save " + files.Path("no/such/dir/s.bin") + "\n",
                  "line 1: cannot write " + files.Path("no/such/dir/s.bin") + "\n"},
             Case{"save\n", "line 1: usage: save PATH\n"},
             Case{"load  \n", "line 1: usage: load PATH\n"},
         }) {
        SCOPED_TRACE(c.Input);
        Result r = RunSim({"EG26_Egg"}, c.Input);
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Err.substr(0, c.Err.size()), c.Err);
        EXPECT_EQ(r.Out, "");
    }
}

}  // namespace
