// Orvo::Count::StreamedMapWriter: the processed map of a streamed count,
// written while the file is read a second time.
//
// A streamed count numbers each zone only as it closes, long after its first
// rows went by, so the coloured picture cannot be written during that first
// reading without keeping every row's runs (12 bytes a run: 0.9 GB for a
// 1.49-gigapixel map). Instead the first reading keeps the zone of each
// birth (StreamedLabeller::KeepBirthZones), and the file is decoded again:
// its rows, numbered as they arrive (ZoneRowNumbers), become the picture's
// rows for the PNG writer (ProcessedMapWriter). Memory: the births' zones
// (4 bytes each), the zones' colours (4 bytes each), and a few rows of runs
// between the reading, on a thread of its own, and the writer, on the
// caller's.
//
// The picture is the one the counts from runs or from the whole picture
// write, byte for byte. It is kept only when the second reading was whole
// and gave the rows of the first: the writer waits for the reading's end
// before its last row, so a file that turns out damaged, cut or changed in
// between (another size, other births, another file at the name, a changed
// size or time) leaves no picture and a box that says why.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "graphics/Color.h"
#include "zones/BorderRule.h"

namespace Orvo::Count {

class StreamedMapWriter {
public:
    // Which file a path names and how it was: read twice, it must not change.
    struct FileStamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};

        // The file at path now; none when it cannot be looked at.
        static std::optional<FileStamp> Of(const std::string& path);
        bool IsSame(const FileStamp& other) const;
    };

    // What the first reading learnt.
    struct FirstReading {
        std::int32_t width = 0;
        std::int32_t height = 0;
        Tessel::BorderRule rule;
        // The zone each birth ended in (StreamedLabeller::TakeBirthZones).
        std::vector<std::uint32_t> birthZones;
        // Zone k's colour at k; the border's, black, at 0.
        std::vector<Graphics::Color> colours;
        // Zones whose first cells come before the first border cell; none
        // when no cell is a border.
        std::optional<std::uint32_t> zonesBeforeBorder;
        // The file before the first reading.
        FileStamp stamp;
    };

    // Reads `file` a second time and writes its processed map to `path`.
    // Answers false after a box: the load's (under the load's caption) when
    // the reading failed, the writer's when the picture could not be written.
    // Error::WorkCancelled passes through, the picture discarded.
    static bool Write(const std::string& file, FirstReading first, const std::string& path);
};

}  // namespace Orvo::Count
