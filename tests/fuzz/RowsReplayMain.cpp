// Replays a row reader's corpus (every file under CORPUS) through its fuzz
// target: PNG and BMP, or with --tiff the TIFF reader; a broken contract or
// a crash ends the program.
//
//   rows_replay [--tiff] CORPUS
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/fuzz/CorpusFiles.h"
#include "tests/fuzz/RowsFuzzTarget.h"

int main(int argc, char** argv) {
    const bool tiff = argc == 3 && std::strcmp(argv[1], "--tiff") == 0;
    if (argc != 2 && !tiff) {
        std::fprintf(stderr, "usage: rows_replay [--tiff] CORPUS\n");
        return 2;
    }
    const auto files = HalvoraFuzz::CorpusFiles(argv[argc - 1], true);
    for (const auto& file : files) {
        const std::string bytes = HalvoraFuzz::CorpusBytes(file);
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        if (tiff) {
            HalvoraFuzz::RunTiff(data, bytes.size());
        } else {
            HalvoraFuzz::RunRows(data, bytes.size());
        }
    }
    std::printf("%zu inputs replayed\n", files.size());
    return files.empty() ? 1 : 0;
}
