// A decoder that waits at a gate before it decodes, so a test can hold an
// open's work in its loading step for as long as it needs, then let it go on
// (or cancel it) without guessing at times.
//
// With HALVORA_DECODER_GATE naming a folder (the loader passes its
// environment on), it writes its process id to FOLDER/pid, waits until
// FOLDER/open exists, then becomes the real decoder (same process, same
// descriptors). Without it, it becomes the real decoder at once. With
// HALVORA_DECODER_GATE_PROGRESS set as well it first says, as the decoder
// does, that the library has read half the file, and then waits.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "loader/DecodeProtocol.h"

int main(int argc, char* argv[]) {
    (void)argc;
    const char* gate = std::getenv("HALVORA_DECODER_GATE");
    if (gate != nullptr && *gate != '\0') {
        const std::string folder = gate;
        const std::string written = folder + "/pid.part";
        if (FILE* file = std::fopen(written.c_str(), "w")) {
            std::fprintf(file, "%ld\n", static_cast<long>(getpid()));
            std::fclose(file);
            std::rename(written.c_str(), (folder + "/pid").c_str());
        }
        if (std::getenv("HALVORA_DECODER_GATE_PROGRESS") != nullptr) {
            namespace Protocol = Orvo::Loader::DecodeProtocol;
            Protocol::Reply half;
            half.stage = Protocol::Stage::Progress;
            half.detail = static_cast<std::int32_t>(Protocol::DecodePhase::Reading);
            half.done = 1;
            half.total = 2;
            if (write(Protocol::ReplyDescriptor, &half, sizeof half) != sizeof half) {
                _exit(126);
            }
        }
        const std::string open = folder + "/open";
        while (access(open.c_str(), F_OK) != 0) {
            usleep(2000);
        }
    }
    argv[0] = const_cast<char*>(HALVORA_REAL_DECODER);
    execv(HALVORA_REAL_DECODER, argv);
    _exit(127);
}
