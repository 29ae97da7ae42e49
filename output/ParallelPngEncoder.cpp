// Orvo::Output::ParallelPngEncoder: the PNG container written here (chunks
// with their CRC), the zlib stream assembled from segments deflated on
// threads of their own (std::async), at most a few segments in flight.
#include "output/ParallelPngEncoder.h"

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "error/WorkProgress.h"

namespace Orvo::Output {

namespace {

constexpr std::size_t MaxChunkBytes = std::size_t{1} << 17;

// The fast deflater's state (about 100 KiB) and level buffer (about 300).
struct FastWork {
    isal_zstream stream;
    std::uint8_t levelBuffer[ISAL_DEF_LVL1_DEFAULT];
};

// A segment's buffers are handed from one segment to a later one: fresh
// pages for every segment cost more than the fast deflater itself.
struct Segment {
    std::vector<std::uint8_t> raw;
    std::vector<std::uint8_t> packed;
    std::unique_ptr<FastWork> fast;
    uLong adler = 0;
    bool failed = false;
};

// Deflates one segment with zlib as raw data; the last one finishes the
// stream, the others end on a byte boundary.
void CompressWithZlib(Segment& segment, int level, int strategy, bool last) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) {
        segment.failed = true;
        return;
    }
    try {
        segment.packed.resize(deflateBound(&stream, segment.raw.size()) + 16);
    } catch (const std::bad_alloc&) {
        deflateEnd(&stream);
        segment.failed = true;
        return;
    }
    stream.next_in = segment.raw.data();
    stream.avail_in = static_cast<uInt>(segment.raw.size());
    stream.next_out = segment.packed.data();
    stream.avail_out = static_cast<uInt>(segment.packed.size());
    const int status = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    segment.failed = last ? status != Z_STREAM_END : status != Z_OK || stream.avail_in != 0;
    segment.packed.resize(stream.total_out);
    deflateEnd(&stream);
}

// The same with the fast deflater at its level 1; the output grows until all
// is out.
void CompressFast(Segment& segment, bool last) {
    try {
        if (!segment.fast) {
            // Left uninitialised: cleared below, before each segment.
            segment.fast.reset(new FastWork);
        }
        // Incompressible data is stored: 5 bytes per 64 KiB block, plus the
        // block headers' and the flush's few bytes.
        segment.packed.resize(segment.raw.size() + segment.raw.size() / 1024 + 1024);
    } catch (const std::bad_alloc&) {
        segment.failed = true;
        return;
    }
    isal_zstream& stream = segment.fast->stream;
    // What the stream and the level buffer held before (another segment's
    // work, or whatever the memory held) changes the deflater's choices now
    // and then (isal_deflate_init leaves parts of them as they were):
    // cleared, the same picture always gives the same bytes.
    std::memset(&stream, 0, sizeof stream);
    std::memset(segment.fast->levelBuffer, 0, sizeof segment.fast->levelBuffer);
    isal_deflate_init(&stream);
    stream.level = 1;
    stream.level_buf = segment.fast->levelBuffer;
    stream.level_buf_size = sizeof segment.fast->levelBuffer;
    stream.gzip_flag = IGZIP_DEFLATE;
    stream.flush = last ? NO_FLUSH : SYNC_FLUSH;
    stream.end_of_stream = last ? 1 : 0;
    stream.next_in = segment.raw.data();
    stream.avail_in = static_cast<std::uint32_t>(segment.raw.size());
    const isal_zstate_state done = last ? ZSTATE_END : ZSTATE_NEW_HDR;
    for (;;) {
        stream.next_out = segment.packed.data() + stream.total_out;
        stream.avail_out = static_cast<std::uint32_t>(segment.packed.size() - stream.total_out);
        if (isal_deflate(&stream) != COMP_OK) {
            segment.failed = true;
            return;
        }
        if (stream.avail_in == 0 && stream.internal_state.state == done) {
            break;
        }
        if (stream.avail_out != 0) {
            // Room left, input left, yet not done: never expected.
            segment.failed = true;
            return;
        }
        try {
            segment.packed.resize(segment.packed.size() * 2);
        } catch (const std::bad_alloc&) {
            segment.failed = true;
            return;
        }
    }
    segment.packed.resize(stream.total_out);
}

void Compress(Segment& segment, const ParallelPngEncoder::Compression& compression, bool last) {
    segment.adler =
        adler32(adler32(0, nullptr, 0), segment.raw.data(), static_cast<uInt>(segment.raw.size()));
    if (compression.deflater == ParallelPngEncoder::Deflater::Fast) {
        CompressFast(segment, last);
    } else {
        CompressWithZlib(segment, compression.level, compression.strategy, last);
    }
}

void PutBigEndian(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

// One chunk: length, type, data, CRC of type and data.
bool WriteChunk(AtomicFile& file, const char type[4], const std::uint8_t* data, std::size_t size) {
    std::uint8_t head[8];
    PutBigEndian(head, static_cast<std::uint32_t>(size));
    std::copy(type, type + 4, head + 4);
    uLong crc = crc32(crc32(0, nullptr, 0), head + 4, 4);
    if (size != 0) {
        crc = crc32(crc, data, static_cast<uInt>(size));
    }
    std::uint8_t tail[4];
    PutBigEndian(tail, static_cast<std::uint32_t>(crc));
    return file.Write(head, 8) && (size == 0 || file.Write(data, size)) && file.Write(tail, 4);
}

// The zlib stream as IDAT chunks of MaxChunkBytes (the last one shorter).
class IdatWriter {
public:
    explicit IdatWriter(AtomicFile& target) : file(target) { buffer.reserve(MaxChunkBytes); }

    bool Add(const std::uint8_t* data, std::size_t size) {
        while (size != 0) {
            const std::size_t taken = std::min(size, MaxChunkBytes - buffer.size());
            buffer.insert(buffer.end(), data, data + taken);
            data += taken;
            size -= taken;
            if (buffer.size() == MaxChunkBytes && !Flush()) {
                return false;
            }
        }
        return true;
    }

    bool Flush() {
        const bool written =
            buffer.empty() || WriteChunk(file, "IDAT", buffer.data(), buffer.size());
        buffer.clear();
        return written;
    }

private:
    AtomicFile& file;
    std::vector<std::uint8_t> buffer;
};

// zlib's two header bytes for a level and strategy, as deflate writes them.
void ZlibHeader(int level, int strategy, std::uint8_t header[2]) {
    unsigned levelFlags = 0;
    if (strategy >= Z_HUFFMAN_ONLY || level < 2) {
        levelFlags = 0;
    } else if (level < 6) {
        levelFlags = 1;
    } else if (level == 6 || level == Z_DEFAULT_COMPRESSION) {
        levelFlags = 2;
    } else {
        levelFlags = 3;
    }
    unsigned value = (0x78u << 8) | (levelFlags << 6);
    value += 31 - value % 31;
    header[0] = static_cast<std::uint8_t>(value >> 8);
    header[1] = static_cast<std::uint8_t>(value);
}

}  // namespace

ParallelPngEncoder::Result ParallelPngEncoder::Write(AtomicFile& file, const Picture& picture,
                                                     const Compression& compression,
                                                     Progress progress) {
    const bool indexed = !picture.palette.empty();
    const std::size_t rowBytes = std::size_t(picture.width) * (indexed ? 1 : 3);
    static constexpr std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::uint8_t header[13];
    PutBigEndian(header, static_cast<std::uint32_t>(picture.width));
    PutBigEndian(header + 4, static_cast<std::uint32_t>(picture.height));
    header[8] = 8;                // bits per sample
    header[9] = indexed ? 3 : 2;  // palette or RGB
    header[10] = header[11] = header[12] = 0;
    if (!file.Write(Signature, sizeof Signature) ||
        !WriteChunk(file, "IHDR", header, sizeof header) ||
        (indexed && !WriteChunk(file, "PLTE", picture.palette.data(), picture.palette.size()))) {
        return Result::FileFailed;
    }
    IdatWriter data(file);
    std::uint8_t zlibHeader[2];
    // The fast deflater's level 1 is a fastest level too.
    if (compression.deflater == Deflater::Fast) {
        ZlibHeader(1, Z_DEFAULT_STRATEGY, zlibHeader);
    } else {
        ZlibHeader(compression.level, compression.strategy, zlibHeader);
    }
    if (!data.Add(zlibHeader, 2)) {
        return Result::FileFailed;
    }

    const std::int32_t rowsPerSegment =
        static_cast<std::int32_t>(std::max<std::size_t>(1, SegmentBytes / (rowBytes + 1)));
    const std::size_t inFlight = std::max(2u, std::thread::hardware_concurrency());
    std::deque<std::future<Segment>> pending;
    uLong adler = adler32(0, nullptr, 0);
    bool fileFailed = false;
    bool encoderFailed = false;
    std::vector<std::size_t> rawSizes;
    std::vector<Segment> spare;
    for (std::int32_t first = 0; first < picture.height; first += rowsPerSegment) {
        const std::int32_t end = std::min(picture.height, first + rowsPerSegment);
        Segment segment;
        if (!spare.empty()) {
            segment = std::move(spare.back());
            spare.pop_back();
            segment.failed = false;
        }
        segment.raw.resize(std::size_t(end - first) * (rowBytes + 1));
        std::uint8_t* at = segment.raw.data();
        for (std::int32_t y = first; y < end; ++y, at += rowBytes + 1) {
            Error::ReportWork(Error::WorkStage::Writing, progress.before + std::uint64_t(y),
                              progress.total);
            Error::ThrowIfWorkCancelled();
            at[0] = 0;  // no filter
            picture.rows(y, at + 1);
        }
        rawSizes.push_back(segment.raw.size());
        const bool last = end == picture.height;
        // Shared with the task, so that a task that cannot start leaves the
        // segment for the one that replaces it.
        auto work = std::make_shared<Segment>(std::move(segment));
        auto compress = [work, compression, last] {
            Compress(*work, compression, last);
            return std::move(*work);
        };
        try {
            pending.push_back(std::async(std::launch::async, compress));
        } catch (const std::system_error&) {
            // No thread to be had: this segment is compressed when written.
            pending.push_back(std::async(std::launch::deferred, compress));
        }
        while (pending.size() >= inFlight || (last && !pending.empty())) {
            const std::size_t index = rawSizes.size() - pending.size();
            Segment done = pending.front().get();
            pending.pop_front();
            if (done.failed) {
                encoderFailed = true;
                continue;
            }
            adler = adler32_combine(adler, done.adler, static_cast<z_off_t>(rawSizes[index]));
            if (!fileFailed && !encoderFailed) {
                fileFailed = !data.Add(done.packed.data(), done.packed.size());
            }
            spare.push_back(std::move(done));
        }
        if (fileFailed || encoderFailed) {
            break;
        }
    }
    // Segments still compressing are waited for by their futures.
    if (encoderFailed) {
        return Result::EncoderFailed;
    }
    if (fileFailed) {
        return Result::FileFailed;
    }
    std::uint8_t check[4];
    PutBigEndian(check, static_cast<std::uint32_t>(adler));
    if (!data.Add(check, 4) || !data.Flush() || !WriteChunk(file, "IEND", nullptr, 0)) {
        return Result::FileFailed;
    }
    return Result::Written;
}

}  // namespace Orvo::Output
