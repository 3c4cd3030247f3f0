// The program's fatal error: missing or broken package data ends the program. The error
// carries the exact message shown to the user; main catches it once, shows it in a message
// box titled "Error" (and on standard error) and exits with code 1. Tests catch it to check
// the message.
#pragma once

#include <stdexcept>
#include <string>

#include "core/text.h"

namespace bk {

class FatalError : public std::runtime_error {
public:
    explicit FatalError(std::u16string message)
        : std::runtime_error(Utf16ToUtf8(message)), message_(std::move(message)) {}

    // The message as shown, in UTF-16.
    const std::u16string& Message() const { return message_; }

private:
    std::u16string message_;
};

// Throws the fatal error whose text is `message` followed by `name` (the table's messages
// that name a file or an entry end with a space or a colon and space for it).
[[noreturn]] inline void Fatal(std::u16string_view message, std::u16string_view name = {}) {
    std::u16string text(message);
    text += name;
    throw FatalError(std::move(text));
}

// Runs one step of a pass that makes many things (the pictures of a loading pass): an ordinary
// error leaves out what the step would have made and the pass goes on; a fatal one (missing
// package data) still ends it.
template <typename F>
void SkippingOrdinaryErrors(F&& step) {
    try {
        step();
    } catch (const FatalError&) {
        throw;
    } catch (const std::exception&) {
    }
}

}  // namespace bk
