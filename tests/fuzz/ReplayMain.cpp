// Replays the regression corpus through the fuzz target: every file under
// CORPUS/<extension>/ is opened as a picture of that extension. Ends with
// status 0 when every input ran to its end (a crash ends the program) and
// every input whose name begins with "refused-" (an incomplete or mislabelled
// picture) was refused rather than counted, whole or streamed.
//
//   fuzz_replay CORPUS
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/CorpusFiles.h"
#include "tests/fuzz/ImageFuzzTarget.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_replay CORPUS\n");
        return 2;
    }
    namespace fs = std::filesystem;
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(argv[1])) {
        if (entry.is_directory()) {
            folders.push_back(entry.path());
        }
    }
    std::sort(folders.begin(), folders.end());
    std::size_t inputs = 0;
    std::size_t wronglyCounted = 0;
    for (const fs::path& folder : folders) {
        HalvoraFuzz::SetExtension(folder.filename().string());
        for (const fs::path& file : HalvoraFuzz::CorpusFiles(folder, false)) {
            const std::string bytes = HalvoraFuzz::CorpusBytes(file);
            const std::size_t countedBefore = HalvoraFuzz::GetOutcomes().counted;
            const std::size_t streamedBefore = HalvoraFuzz::GetOutcomes().streamedCounted;
            HalvoraFuzz::RunOne(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++inputs;
            const bool counted = HalvoraFuzz::GetOutcomes().counted != countedBefore ||
                                 HalvoraFuzz::GetOutcomes().streamedCounted != streamedBefore;
            if (counted && file.filename().string().rfind("refused-", 0) == 0) {
                std::fprintf(stderr, "counted, but must be refused: %s\n", file.c_str());
                ++wronglyCounted;
            }
        }
    }
    std::printf("%zu inputs replayed\n", inputs);
    return inputs > 0 && wronglyCounted == 0 ? 0 : 1;
}
