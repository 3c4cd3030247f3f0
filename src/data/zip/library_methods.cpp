#include "data/zip/library_methods.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>

namespace bk::zip {
namespace {

// Inflates with the given zlib window bits: -15 for raw Deflate, 15 for a zlib stream.
Result Inflate(EntryInput& in, EntryOutput& out, int windowBits) {
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK) {
        return out.Fail(kReasonNoMemory);
    }
    std::unique_ptr<z_stream, decltype(&inflateEnd)> guard(&z, &inflateEnd);
    std::vector<std::uint8_t> input(kChunkSize);
    std::vector<std::uint8_t> output(kChunkSize);
    for (;;) {
        if (z.avail_in == 0) {
            z.next_in = input.data();
            z.avail_in = static_cast<uInt>(in.Read(input.data(), input.size()));
        }
        uInt inputBefore = z.avail_in;
        z.next_out = output.data();
        z.avail_out = static_cast<uInt>(output.size());
        int ret = inflate(&z, Z_NO_FLUSH);
        std::size_t produced = output.size() - z.avail_out;
        if (produced > 0 && !out.Write(output.data(), produced)) {
            return out.FailWrite();
        }
        if (ret == Z_STREAM_END) {
            return kResultOk;
        }
        if (ret != Z_OK && ret != Z_BUF_ERROR) {
            // zlib's messages are fixed texts, so they outlive the stream.
            return out.Fail(z.msg != nullptr ? z.msg : "bad Deflate data");
        }
        // No progress: the compressed data ended before the stream did.
        if (produced == 0 && z.avail_in == inputBefore) {
            return out.Fail(kReasonCutShort);
        }
    }
}

}  // namespace

Result DecodeDeflate(EntryInput& in, EntryOutput& out) {
    return Inflate(in, out, -MAX_WBITS);
}

Result DecodeZlib(EntryInput& in, EntryOutput& out) {
    return Inflate(in, out, MAX_WBITS);
}

Result DecodeBzip2(EntryInput& in, EntryOutput& out) {
    bz_stream bz{};
    int init = BZ2_bzDecompressInit(&bz, 0, 0);
    if (init != BZ_OK) {
        return init == BZ_MEM_ERROR ? out.Fail(kReasonNoMemory, kResultNoMemory)
                                    : out.Fail("the bzip2 decoder cannot start");
    }
    std::unique_ptr<bz_stream, decltype(&BZ2_bzDecompressEnd)> guard(&bz, &BZ2_bzDecompressEnd);
    std::vector<char> input(kChunkSize);
    std::vector<char> output(kChunkSize);
    for (;;) {
        if (bz.avail_in == 0) {
            bz.next_in = input.data();
            bz.avail_in = static_cast<unsigned>(in.Read(reinterpret_cast<std::uint8_t*>(input.data()), input.size()));
        }
        unsigned inputBefore = bz.avail_in;
        bz.next_out = output.data();
        bz.avail_out = static_cast<unsigned>(output.size());
        int ret = BZ2_bzDecompress(&bz);
        std::size_t produced = output.size() - bz.avail_out;
        if (produced > 0 && !out.Write(reinterpret_cast<const std::uint8_t*>(output.data()), produced)) {
            // More data than the entry declares is bad data; a refusing target is a write failure.
            return out.Overflowed() ? out.Fail(kReasonTooMuchOutput) : out.Fail(kReasonWriteError, kResultNoMemory);
        }
        switch (ret) {
            case BZ_STREAM_END:
                return kResultOk;
            case BZ_OK:
                break;
            case BZ_MEM_ERROR:
                return out.Fail(kReasonNoMemory, kResultNoMemory);
            case BZ_DATA_ERROR:
                return out.Fail("bzip2 data or its check is wrong", kResultCheckFailed);
            default:  // BZ_DATA_ERROR_MAGIC
                return out.Fail("not a bzip2 stream");
        }
        if (produced == 0 && bz.avail_in == inputBefore) {
            return out.Fail(kReasonCutShort);
        }
    }
}

Result DecodeLzma(EntryInput& in, EntryOutput& out) {
    // The header: version (2 bytes) and property size (2 bytes), neither checked, then the
    // lc/lp/pb byte and the 32-bit dictionary size.
    std::uint8_t header[9];
    if (in.Read(header, sizeof header) != sizeof header) {
        return out.Fail(kReasonCutShort);
    }
    lzma_filter filters[2] = {};
    filters[0].id = LZMA_FILTER_LZMA1;
    if (lzma_properties_decode(&filters[0], nullptr, header + 4, 5) != LZMA_OK) {
        return out.Fail("no such LZMA properties");
    }
    std::unique_ptr<lzma_options_lzma, decltype(&std::free)> options(
        static_cast<lzma_options_lzma*>(filters[0].options), &std::free);
    // No match reaches further back than the output so far, so a dictionary larger than the
    // entry is never needed; capping it keeps a forged size from taking memory.
    std::uint64_t dictionaryLimit = std::max<std::uint64_t>(out.Limit(), 4096);
    options->dict_size = static_cast<std::uint32_t>(std::min<std::uint64_t>(options->dict_size, dictionaryLimit));
    // The entry's size ends the output; an end marker right there is accepted, not required.
    filters[0].id = LZMA_FILTER_LZMA1EXT;
    options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma_set_ext_size(*options, out.Limit());
    filters[1].id = LZMA_VLI_UNKNOWN;

    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&strm, filters) != LZMA_OK) {
        lzma_end(&strm);
        return out.Fail("the LZMA decoder cannot start");
    }
    std::unique_ptr<lzma_stream, decltype(&lzma_end)> guard(&strm, &lzma_end);
    std::vector<std::uint8_t> input(kChunkSize);
    std::vector<std::uint8_t> output(kChunkSize);
    lzma_action action = LZMA_RUN;
    for (;;) {
        if (strm.avail_in == 0 && action == LZMA_RUN) {
            strm.next_in = input.data();
            strm.avail_in = in.Read(input.data(), input.size());
            if (strm.avail_in == 0) {
                action = LZMA_FINISH;
            }
        }
        std::size_t inputBefore = strm.avail_in;
        strm.next_out = output.data();
        strm.avail_out = output.size();
        lzma_ret ret = lzma_code(&strm, action);
        std::size_t produced = output.size() - strm.avail_out;
        if (produced > 0 && !out.Write(output.data(), produced)) {
            return out.FailWrite();
        }
        if (ret == LZMA_STREAM_END) {
            return kResultOk;
        }
        if (ret == LZMA_MEM_ERROR) {
            return out.Fail(kReasonNoMemory);
        }
        if (ret == LZMA_BUF_ERROR) {
            return out.Fail(kReasonCutShort);
        }
        if (ret != LZMA_OK) {
            return out.Fail("bad LZMA data");
        }
        if (action == LZMA_FINISH && produced == 0 && strm.avail_in == inputBefore) {
            return out.Fail(kReasonCutShort);
        }
    }
}

}  // namespace bk::zip
