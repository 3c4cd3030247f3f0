#include "games/sim_session.h"

#include <charconv>
#include <fstream>
#include <istream>
#include <iterator>
#include <ostream>
#include <string_view>

#include "core/file_system.h"
#include "games/handheld_logic.h"

namespace bk {

SimSession::SimSession(const DriverRow& row)
    : row_(row), driver_(row.Driver), segments_(static_cast<std::size_t>(row.Settings.SegmentCapacity), 0) {
    driver_.Init();
}

SimSession::~SimSession() {
    driver_.Done();
}

void SimSession::ApplyQueued() {
    if (clock_) {
        driver_.SetClock(clock_->first, clock_->second);
        clock_.reset();
    }
    if (clearMisses_) {
        driver_.ClearMisses();
        clearMisses_ = false;
    }
}

void SimSession::Step(ButtonMask buttons) {
    ApplyQueued();
    driver_.Step(buttons, row_.Settings.SegmentCapacity, segments_.data(), sound_);
    ++steps_;
}

void SimSession::AutoStep() {
    // The game screen asks the automatic player after SetClock and ClearMisses and right
    // before the step.
    ApplyQueued();
    ButtonMask buttons = 0;
    if (driver_.Autoplay != nullptr) {
        driver_.Autoplay(buttons);
    }
    Step(buttons);
}

std::vector<std::uint8_t> SimSession::SaveState() {
    ApplyQueued();
    std::vector<std::uint8_t> bytes;
    driver_.SaveState(row_.GameId, bytes);
    return bytes;
}

bool SimSession::LoadState(std::span<const std::uint8_t> bytes, std::string& error) {
    if (!driver_.LoadState(row_.GameId, bytes, row_.Settings.SegmentCapacity, segments_.data(), sound_, error)) {
        return false;
    }
    clock_.reset();
    clearMisses_ = false;
    return true;
}

std::string SimSession::StatusLine() const {
    const HandheldLogic* logic = Logic();
    std::string line = "step=" + std::to_string(steps_);
    line += " state=" + std::to_string(logic != nullptr ? logic->State : 0);
    line += " score=" + std::to_string(logic != nullptr ? logic->Score : 0);
    line += " misses=" + std::to_string(logic != nullptr ? logic->Misses : 0);
    line += " sound=" + std::to_string(sound_);
    line += " segs=";
    for (std::uint8_t segment : segments_) {
        line += segment != 0 ? '1' : '0';
    }
    return line;
}

namespace {

// Parses the whole of `text` as a number of type T in `base`; false when it is not one or
// does not fit.
template <class T>
bool ParseNumber(std::string_view text, int base, T& value) {
    if (text.empty()) {
        return false;
    }
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value, base);
    return error == std::errc() && ptr == end;
}

// A ButtonMask in decimal, or in hexadecimal after 0x.
bool ParseMask(std::string_view text, ButtonMask& mask) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return ParseNumber(text.substr(2), 16, mask);
    }
    return ParseNumber(text, 10, mask);
}

// A step count: a decimal number, 0 or more.
bool ParseCount(std::string_view text, std::int64_t& count) {
    return text.front() != '-' && ParseNumber(text, 10, count);
}

std::vector<std::string_view> SplitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (true) {
        pos = line.find_first_not_of(" \t\r", pos);
        if (pos == std::string_view::npos) {
            return words;
        }
        std::size_t end = line.find_first_of(" \t\r", pos);
        if (end == std::string_view::npos) {
            end = line.size();
        }
        words.push_back(line.substr(pos, end - pos));
        pos = end;
    }
}

// A state file is a few kilobytes; anything much larger is not one, and is not read whole.
constexpr std::streamsize kLargestStateFile = 1 << 20;

// The file's bytes, or an error.
bool ReadStateFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    bytes.resize(static_cast<std::size_t>(kLargestStateFile) + 1);
    file.read(reinterpret_cast<char*>(bytes.data()), kLargestStateFile + 1);
    if (file.bad()) {
        error = "cannot read " + path;
        return false;
    }
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    if (file.gcount() > kLargestStateFile) {
        error = path + ": not a game state";
        return false;
    }
    return true;
}

// The rest of the line after the command word, without the spaces around it: a path may hold
// spaces.
std::string_view RestOfLine(std::string_view line, std::string_view command) {
    std::string_view rest = line.substr(static_cast<std::size_t>(command.data() + command.size() - line.data()));
    std::size_t first = rest.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    std::size_t last = rest.find_last_not_of(" \t\r");
    return rest.substr(first, last - first + 1);
}

void PrintStatus(const SimSession& session, std::ostream& out) {
    out << session.StatusLine() << '\n';
    out.flush();
}

}  // namespace

int RunSimCommands(SimSession& session, std::istream& in, std::ostream& out, std::ostream& err, bool trace) {
    std::string line;
    std::int64_t lineNumber = 0;
    auto fail = [&](const std::string& reason) {
        err << "line " << lineNumber << ": " << reason << '\n';
        err.flush();
        return 2;
    };
    auto runSteps = [&](std::int64_t count, bool automatic, ButtonMask buttons) {
        for (std::int64_t i = 0; i < count; ++i) {
            if (automatic) {
                session.AutoStep();
            } else {
                session.Step(buttons);
            }
            if (trace) {
                PrintStatus(session, out);
            }
        }
    };

    while (std::getline(in, line)) {
        ++lineNumber;
        std::vector<std::string_view> words = SplitWords(line);
        if (words.empty() || words[0].front() == '#') {
            continue;
        }
        std::string_view command = words[0];
        std::size_t arguments = words.size() - 1;
        auto usage = [&](const char* form) { return fail(std::string("usage: ") + form); };

        if (command == "hold") {
            ButtonMask mask = 0;
            std::int64_t count = 0;
            if (arguments != 2) {
                return usage("hold MASK N");
            }
            if (!ParseMask(words[1], mask)) {
                return fail("bad button mask \"" + std::string(words[1]) + "\"");
            }
            if (!ParseCount(words[2], count)) {
                return fail("bad step count \"" + std::string(words[2]) + "\"");
            }
            runSteps(count, false, mask);
        } else if (command == "run" || command == "auto") {
            std::int64_t count = 0;
            if (arguments != 1) {
                return usage(command == "run" ? "run N" : "auto N");
            }
            if (!ParseCount(words[1], count)) {
                return fail("bad step count \"" + std::string(words[1]) + "\"");
            }
            bool automatic = command == "auto";
            if (automatic && !session.HasAutoplay()) {
                return fail("auto: this game has no automatic player");
            }
            runSteps(count, automatic, 0);
        } else if (command == "clock") {
            std::int32_t hours = 0;
            std::int32_t minutes = 0;
            if (arguments != 2) {
                return usage("clock H M");
            }
            if (!ParseNumber(words[1], 10, hours) || !ParseNumber(words[2], 10, minutes)) {
                return fail("bad clock time \"" + std::string(words[1]) + " " + std::string(words[2]) + "\"");
            }
            session.QueueClock(hours, minutes);
        } else if (command == "clear-misses") {
            if (arguments != 0) {
                return usage("clear-misses");
            }
            session.QueueClearMisses();
        } else if (command == "save") {
            std::string path(RestOfLine(line, command));
            if (path.empty()) {
                return usage("save PATH");
            }
            if (!ReplaceFile(path, session.SaveState())) {
                return fail("cannot write " + path);
            }
        } else if (command == "load") {
            std::string path(RestOfLine(line, command));
            if (path.empty()) {
                return usage("load PATH");
            }
            std::vector<std::uint8_t> bytes;
            std::string error;
            if (!ReadStateFile(path, bytes, error)) {
                return fail(error);
            }
            if (!session.LoadState(bytes, error)) {
                return fail(path + ": " + error);
            }
        } else if (command == "dump") {
            if (arguments != 0) {
                return usage("dump");
            }
            PrintStatus(session, out);
        } else {
            return fail("unknown command \"" + std::string(command) + "\"");
        }
    }
    return 0;
}

}  // namespace bk
