// Bounded input and output for the decoders of package entries. Every decoder reads an
// entry's compressed bytes through EntryInput, which never reads past the compressed size,
// and writes through EntryOutput, which refuses anything beyond the declared uncompressed
// size: outside data can neither make a decoder read the next entry nor write without bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace bk {
class Stream;
}

namespace bk::zip {

// Result codes of extracting one entry. Every decoder returns one.
enum Result : int {
    kResultOk = 0,
    kResultFailed = 1,        // bad data, a read or write error, a parameter out of range
    kResultNotHandled = 3,    // unknown method
    kResultNotSupported = 4,  // method recognised but not decoded (Tokenized, TERSE)
    kResultNoMemory = 5,      // bzip2: no memory or write failure
    kResultCheckFailed = 6,   // bzip2 stream check, or the entry's CRC-32
    kResultEncrypted = 7,
};

// Reasons of failure that several decoders share (see EntryOutput::Fail).
inline constexpr std::string_view kReasonCutShort = "data cut short";
inline constexpr std::string_view kReasonTooMuchOutput = "more data than the entry declares";
inline constexpr std::string_view kReasonTooLittleOutput = "less data than the entry declares";
inline constexpr std::string_view kReasonWriteError = "the output refused a write";
inline constexpr std::string_view kReasonNoMemory = "no memory for the decoder";

// Entries that declare more than this are refused before anything is allocated for them.
constexpr std::uint64_t kMaxEntrySize = std::uint64_t{1} << 30;
constexpr std::size_t kChunkSize = 65536;

class EntryInput {
public:
    // Reads at most `limit` bytes from `source`, through a buffer of min(limit, 64 KiB).
    EntryInput(Stream& source, std::uint64_t limit);

    // The next byte, or -1 when the entry's compressed bytes are used up or the source failed.
    int ReadByte() {
        if (pos_ == end_ && !Fill()) {
            return -1;
        }
        return buffer_[pos_++];
    }
    // Reads up to count bytes; returns how many.
    std::size_t Read(std::uint8_t* out, std::size_t count);
    // Bytes not yet handed out.
    std::uint64_t Remaining() const { return remaining_ + (end_ - pos_); }
    // True when the source delivered fewer bytes than the entry declares.
    bool SourceFailed() const { return sourceFailed_; }

private:
    bool Fill();

    Stream& source_;
    std::uint64_t remaining_;  // bytes still in the source for this entry
    std::vector<std::uint8_t> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool sourceFailed_ = false;
};

// Reads bits least-significant first, as Deflate, Implode, Shrink and DCL Implode store them.
class BitReader {
public:
    explicit BitReader(EntryInput& input) : input_(input) {}

    // Makes at least n (<= 32) bits available; false when the input ended first (the missing
    // bits read as zeros, so a caller may still decode a final short code).
    bool Need(int n) {
        while (count_ < n) {
            int b = input_.ReadByte();
            if (b < 0) {
                return false;
            }
            bits_ |= static_cast<std::uint64_t>(b) << count_;
            count_ += 8;
        }
        return true;
    }
    std::uint32_t Peek(int n) const { return static_cast<std::uint32_t>(bits_ & ((std::uint64_t{1} << n) - 1)); }
    void Drop(int n) {
        bits_ >>= n;
        count_ -= n;
    }
    // Reads n (0..32) bits; sets ok to false when the input ended.
    std::uint32_t Get(int n, bool& ok) {
        if (n == 0) {
            return 0;
        }
        if (!Need(n)) {
            ok = false;
            return 0;
        }
        std::uint32_t v = Peek(n);
        Drop(n);
        return v;
    }
    // Drops bits up to the next byte boundary.
    void AlignToByte() { Drop(count_ % 8); }
    int Available() const { return count_; }
    EntryInput& Input() { return input_; }

private:
    EntryInput& input_;
    std::uint64_t bits_ = 0;
    int count_ = 0;
};

class EntryOutput {
public:
    // Writes to `target` in chunks of 64 KiB; at most `limit` bytes are accepted.
    EntryOutput(Stream& target, std::uint64_t limit);
    ~EntryOutput();
    EntryOutput(const EntryOutput&) = delete;
    EntryOutput& operator=(const EntryOutput&) = delete;

    // False when the byte would exceed the limit or the target failed.
    bool Put(std::uint8_t byte) {
        if (written_ >= limit_) {
            overflow_ = true;
            return false;
        }
        buffer_[fill_++] = byte;
        ++written_;
        return fill_ < buffer_.size() || Flush();
    }
    bool Write(const std::uint8_t* data, std::size_t count);
    // Writes what is buffered; false when the target refused it.
    bool Flush();

    std::uint64_t Written() const { return written_; }
    std::uint64_t Limit() const { return limit_; }
    bool Full() const { return written_ >= limit_; }
    // True when a decoder tried to write beyond the limit.
    bool Overflowed() const { return overflow_; }
    bool TargetFailed() const { return targetFailed_; }

    // Records why the entry failed to decode and returns `code`, so that a decoder can say
    // `return out.Fail("distance beyond the window");` where it finds the fault. The output
    // keeps the reason because every decoder of an entry, nested ones included, writes through
    // the same output. Only the first reason counts: it is the one given where the fault was
    // found, and the callers that fail in turn keep it. `reason` is a short fixed text that
    // outlives the decode (a string literal).
    Result Fail(std::string_view reason, Result code = kResultFailed) {
        if (reason_.empty()) {
            reason_ = reason;
        }
        return code;
    }
    // The failure after Put, Write or Flush refused: more output than the entry declares, or a
    // target that refused the bytes.
    Result FailWrite() { return Fail(overflow_ ? kReasonTooMuchOutput : kReasonWriteError); }
    // The first reason recorded, or an empty text.
    std::string_view FailureReason() const { return reason_; }

private:
    Stream& target_;
    std::uint64_t limit_;
    std::uint64_t written_ = 0;
    std::vector<std::uint8_t> buffer_;
    std::size_t fill_ = 0;
    bool overflow_ = false;
    bool targetFailed_ = false;
    std::string_view reason_;
};

}  // namespace bk::zip
