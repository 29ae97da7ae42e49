// Orvo::Loader::DecoderReplies: what the decoding process answers, read by
// its client: the records of the reply pipe as they come (the size, progress,
// the final record), the ending a final record names, and in streamed mode
// the rows of the row pipe handed on to the receiver. Every value is checked
// before it is believed; a record out of place makes the reply garbage. Not
// part of the loader's interface.
//
// Contents:
//   Ended, TooLarge              outcomes with their facts
//   FormatName                   a format name from the decoder, made safe
//   ReplyRecords, ReadReplies    the reply pipe's records
//   ReplyOutcome                 the ending a final record names
//   RowPump, RowPipeBytes        the rows of streamed mode
#pragma once

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "error/WorkProgress.h"
#include "loader/DecodeProtocol.h"
#include "loader/DecoderClient.h"
#include "loader/DecoderProcess.h"
#include "loader/LoadOutcome.h"

namespace Orvo::Loader::DecoderReplies {

inline LoadOutcome Ended(LoadEnding ending, int errorNumber = 0) {
    LoadOutcome outcome(ending);
    outcome.errorNumber = errorNumber;
    return outcome;
}

// A picture too large for the limit: its size and the memory it would need.
LoadOutcome TooLarge(std::uint64_t width, std::uint64_t height, std::uint64_t limit);

// A short format name from the decoder: printable ASCII letters and digits
// only, whatever it sent.
std::string FormatName(const char (&name)[DecodeProtocol::FormatNameBytes]);

// The records of the reply pipe as they come (see DecodeProtocol.h): each
// progress record is handed on at once as the work's Decoding progress, the
// size announcement and the final record are kept. A record out of its
// place, of another version or with impossible values makes the whole reply
// garbage.
class ReplyRecords {
public:
    // The Decoding stage's scale: the library's reading of the file is its
    // first ReadingShare, the hand-over of the rows the rest.
    static constexpr std::uint64_t ProgressUnits = 1000000;
    static constexpr std::uint64_t ReadingShare = 800000;

    // Takes the next bytes read from the pipe; false once the reply is
    // garbage (nothing more need be read).
    bool Take(const std::uint8_t* data, std::size_t size) {
        while (size > 0 && !garbage) {
            const std::size_t part = std::min(size, sizeof(DecodeProtocol::Reply) - partialSize);
            std::memcpy(partial.data() + partialSize, data, part);
            partialSize += part;
            data += part;
            size -= part;
            if (partialSize == sizeof(DecodeProtocol::Reply)) {
                DecodeProtocol::Reply record;
                std::memcpy(&record, partial.data(), sizeof record);
                partialSize = 0;
                Record(record);
            }
        }
        return !garbage;
    }

    // The announced size, if the decoder has announced it.
    bool GetDeclared(DecodeProtocol::Reply& record) const {
        if (!declared) {
            return false;
        }
        record = *declared;
        return true;
    }
    // The final record, when the reply as a whole is sound.
    bool GetFinal(DecodeProtocol::Reply& record) const {
        if (garbage || !final || partialSize != 0) {
            return false;
        }
        record = *final;
        return true;
    }

private:
    void Record(const DecodeProtocol::Reply& record) {
        if (record.magic != DecodeProtocol::ReplyMagic ||
            record.version != DecodeProtocol::Version || final) {
            garbage = true;
        } else if (record.stage == DecodeProtocol::Stage::Progress) {
            Progress(record);
        } else if (record.stage == DecodeProtocol::Stage::Declared) {
            garbage = declared.has_value();
            declared = record;
        } else {
            final = record;
        }
    }

    void Progress(const DecodeProtocol::Reply& record) {
        if (record.total == 0 || record.done > record.total) {
            garbage = true;
            return;
        }
        const double part = static_cast<double>(record.done) / static_cast<double>(record.total);
        std::uint64_t units = 0;
        switch (static_cast<DecodeProtocol::DecodePhase>(record.detail)) {
            case DecodeProtocol::DecodePhase::Reading:
                units = static_cast<std::uint64_t>(part * ReadingShare);
                break;
            case DecodeProtocol::DecodePhase::HandingOver:
                units = ReadingShare +
                        static_cast<std::uint64_t>(part * (ProgressUnits - ReadingShare));
                break;
            default:
                garbage = true;
                return;
        }
        Error::ReportWork(Error::WorkStage::Decoding, units, ProgressUnits);
    }

    std::array<std::uint8_t, sizeof(DecodeProtocol::Reply)> partial{};
    std::size_t partialSize = 0;
    std::optional<DecodeProtocol::Reply> declared;
    std::optional<DecodeProtocol::Reply> final;
    bool garbage = false;
};

// Reads what the reply pipe holds now into the replies; false at its end, on
// an error, or once the reply is garbage (a decoder that says anything else
// is not listened to further).
bool ReadReplies(int replyFd, ReplyRecords& replies);

// The ending the decoder's final reply names; Loaded for decoded pixels.
LoadOutcome ReplyOutcome(const DecodeProtocol::Reply& reply,
                         const DecoderProcess::DecodeLimits& limits);

// Rows in flight between the processes: the row pipe's size (the largest an
// ordinary process may ask for) and the client's buffer.
constexpr int RowPipeBytes = 1 << 20;
constexpr std::size_t RowBufferBytes = std::size_t{1} << 20;
constexpr std::size_t RowBufferRows = 16;
// Rows handed on between two progress reports.
constexpr std::uint64_t RowsPerReport = 64;

// Reads what the decoder sends in streamed mode and hands the rows on.
class RowPump {
public:
    RowPump(const DecoderClient::RowReceiver& rowReceiver) : receiver(rowReceiver) {}

    // The size record, once it is complete: width and height set, and what
    // the receiver said. Garbage when the size is not a picture's.
    LoadOutcome Declare(const DecodeProtocol::Reply& first) {
        if (first.width == 0 || first.height == 0 ||
            first.width > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) ||
            first.height > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
            return LoadOutcome(LoadEnding::DecoderGarbage);
        }
        width = first.width;
        height = first.height;
        rowBytes = std::size_t{width} * DecodeProtocol::PixelBytes;
        buffer.resize(std::clamp<std::size_t>(RowBufferBytes / rowBytes, 1, RowBufferRows) *
                      rowBytes);
        declared = true;
        return receiver.begin(width, height);
    }

    // Reads once from the row pipe; false at its end or on an error.
    bool Read(int fd) {
        const ssize_t n = read(fd, buffer.data() + filled, buffer.size() - filled);
        if (n < 0) {
            return errno == EINTR || errno == EAGAIN;
        }
        if (n == 0) {
            return false;
        }
        filled += static_cast<std::size_t>(n);
        std::size_t used = 0;
        for (; used + rowBytes <= filled; used += rowBytes) {
            if (received == height) {
                surplus = true;
                break;
            }
            receiver.row(buffer.data() + used);
            ++received;
            if (received % RowsPerReport == 0 || received == height) {
                Error::ReportWork(Error::WorkStage::Decoding, received, height);
            }
        }
        if (surplus) {
            return false;
        }
        std::memmove(buffer.data(), buffer.data() + used, filled - used);
        filled -= used;
        return true;
    }

    bool IsDeclared() const { return declared; }
    // More bytes came than the rows declared.
    bool HasSurplus() const { return surplus; }
    // Every row handed on, no byte more.
    bool IsWhole(const DecodeProtocol::Reply& reply) const {
        return declared && reply.width == width && reply.height == height && received == height &&
               filled == 0 && !surplus;
    }

private:
    const DecoderClient::RowReceiver& receiver;
    bool declared = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t rowBytes = 0;
    std::vector<std::uint8_t> buffer;
    std::size_t filled = 0;
    std::uint64_t received = 0;
    bool surplus = false;
};

}  // namespace Orvo::Loader::DecoderReplies
