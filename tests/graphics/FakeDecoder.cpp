// A stand-in for halvora-decode that misbehaves on purpose, so the tests can
// show what the loader does with a decoder that crashes, hangs or lies. The
// behaviour is chosen by HALVORA_FAKE_DECODER (the loader passes its
// environment on).
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "loader/DecodeProtocol.h"

namespace {

namespace Protocol = Orvo::Loader::DecodeProtocol;

void Send(const void* bytes, std::size_t size) {
    if (write(Protocol::ReplyDescriptor, bytes, size) != static_cast<ssize_t>(size)) {
        _exit(5);
    }
}

Protocol::Reply DecodedReply(std::uint32_t width, std::uint32_t height) {
    Protocol::Reply reply;
    reply.stage = Protocol::Stage::Decoded;
    reply.format = 13;
    reply.width = width;
    reply.height = height;
    reply.bitDepth = 24;
    return reply;
}

Protocol::Reply ProgressReply(Protocol::DecodePhase phase, std::uint64_t done,
                              std::uint64_t total) {
    Protocol::Reply reply;
    reply.stage = Protocol::Stage::Progress;
    reply.detail = static_cast<std::int32_t>(phase);
    reply.done = done;
    reply.total = total;
    return reply;
}

// The one red pixel of a correct answer, in the memory file.
void WriteRedPixel() {
    const std::uint8_t pixel[4] = {0, 0, 255, 255};
    if (ftruncate(Protocol::PixelDescriptor, 4) != 0) {
        _exit(6);
    }
    if (pwrite(Protocol::PixelDescriptor, pixel, 4, 0) != 4) {
        _exit(6);
    }
}

}  // namespace

int main() {
    const char* chosen = std::getenv("HALVORA_FAKE_DECODER");
    const std::string mode = chosen != nullptr ? chosen : "";
    if (mode == "crash") {
        signal(SIGSEGV, SIG_DFL);  // past any sanitizer's handler
        raise(SIGSEGV);
    } else if (mode == "hang") {
        for (;;) {
            pause();
        }
    } else if (mode == "garbage") {
        const char noise[] = "this is not a reply, but it is long enough to look like one";
        Send(noise, sizeof noise);
    } else if (mode == "short") {
        const Protocol::Reply reply = DecodedReply(2, 2);
        Send(&reply, sizeof reply / 2);
    } else if (mode == "no-pixels") {
        // Claims a picture but leaves the memory file empty.
        const Protocol::Reply reply = DecodedReply(100, 100);
        Send(&reply, sizeof reply);
    } else if (mode == "huge") {
        // Claims a picture far beyond any raster, with nothing behind it.
        const Protocol::Reply reply = DecodedReply(0xFFFFFFF0u, 0xFFFFFFF0u);
        Send(&reply, sizeof reply);
    } else if (mode == "bad-stage") {
        Protocol::Reply reply = DecodedReply(2, 2);
        reply.stage = static_cast<Protocol::Stage>(77);
        Send(&reply, sizeof reply);
    } else if (mode == "exit-status") {
        const Protocol::Reply reply = DecodedReply(1, 1);
        Send(&reply, sizeof reply);
        _exit(9);
    } else if (mode == "width-zero") {
        Protocol::Reply reply = DecodedReply(0, 3);
        reply.stage = Protocol::Stage::NoWidth;
        Send(&reply, sizeof reply);
    } else if (mode == "no-pixel-memory") {
        Protocol::Reply reply = DecodedReply(3, 3);
        reply.stage = Protocol::Stage::NoPixels;
        reply.errorNumber = ENOMEM;
        Send(&reply, sizeof reply);
    } else if (mode == "declare-small-then-hang" || mode == "declare-large-then-hang") {
        // Announces a size, then never finishes: the deadline is the base
        // plus that size's allowance.
        Protocol::Reply declared;
        declared.stage = Protocol::Stage::Declared;
        declared.width = mode == "declare-small-then-hang" ? 2 : 10000;
        declared.height = mode == "declare-small-then-hang" ? 2 : 10000;
        Send(&declared, sizeof declared);
        for (;;) {
            pause();
        }
    } else if (mode == "sound") {
        // A correct answer: one red pixel.
        WriteRedPixel();
        const Protocol::Reply reply = DecodedReply(1, 1);
        Send(&reply, sizeof reply);
    } else if (mode == "progress") {
        // The same pixel, with the progress of reading a 400-byte file (a
        // record before the size and three after), and of handing the row over.
        using Phase = Protocol::DecodePhase;
        Protocol::Reply declared;
        declared.stage = Protocol::Stage::Declared;
        declared.width = 1;
        declared.height = 1;
        const Protocol::Reply records[] = {
            ProgressReply(Phase::Reading, 100, 400), declared,
            ProgressReply(Phase::Reading, 200, 400), ProgressReply(Phase::Reading, 300, 400),
            ProgressReply(Phase::Reading, 400, 400), ProgressReply(Phase::HandingOver, 1, 1)};
        for (const Protocol::Reply& record : records) {
            Send(&record, sizeof record);
        }
        WriteRedPixel();
        const Protocol::Reply reply = DecodedReply(1, 1);
        Send(&reply, sizeof reply);
    } else if (mode == "progress-beyond" || mode == "progress-phase" ||
               mode == "progress-after-end") {
        // A sound picture with a progress record that cannot be: more done
        // than the total, a phase that does not exist, or after the answer.
        WriteRedPixel();
        Protocol::Reply progress = ProgressReply(Protocol::DecodePhase::Reading, 5, 4);
        if (mode == "progress-phase") {
            progress = ProgressReply(static_cast<Protocol::DecodePhase>(9), 1, 4);
        } else if (mode == "progress-after-end") {
            progress = ProgressReply(Protocol::DecodePhase::Reading, 1, 4);
        }
        const Protocol::Reply reply = DecodedReply(1, 1);
        if (mode != "progress-after-end") {
            Send(&progress, sizeof progress);
        }
        Send(&reply, sizeof reply);
        if (mode == "progress-after-end") {
            Send(&progress, sizeof progress);
        }
    }
    return 0;
}
