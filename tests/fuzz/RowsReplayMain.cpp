// Replays the row readers' corpus (every file under CORPUS) through their
// fuzz target; a broken contract or a crash ends the program.
//
//   rows_replay CORPUS
#include <cstdio>
#include <string>

#include "tests/fuzz/CorpusFiles.h"
#include "tests/fuzz/RowsFuzzTarget.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: rows_replay CORPUS\n");
        return 2;
    }
    const auto files = HalvoraFuzz::CorpusFiles(argv[1], true);
    for (const auto& file : files) {
        const std::string bytes = HalvoraFuzz::CorpusBytes(file);
        HalvoraFuzz::RunRows(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%zu inputs replayed\n", files.size());
    return files.empty() ? 1 : 0;
}
