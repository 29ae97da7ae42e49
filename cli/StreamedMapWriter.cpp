// The second reading on a thread of its own, handing rows of numbered runs
// to the PNG writer on the caller's thread through a few slots.
#include "cli/StreamedMapWriter.h"

#include <sys/stat.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <span>
#include <thread>
#include <utility>

#include "cli/CountTexts.h"
#include "cli/ProcessedMapWriter.h"
#include "error/Handlers.h"
#include "loader/DecoderClient.h"
#include "loader/LoadTexts.h"
#include "loader/PictureLoad.h"
#include "zones/ZoneRowNumbers.h"

namespace Orvo::Count {

namespace {

using ZoneRun = Tessel::ZoneRowNumbers::Run;

// Thrown to the decoder's row callback when the writer has given up, and to
// the writer when the reading ended without the rows it waits for. Of no
// standard type, so that it passes the handlers untouched.
struct ReadingStopped {};

// Rows of runs from the reading to the writer. The writer holds the slot it
// took until it asks for the next row.
class RunRows {
public:
    explicit RunRows(std::size_t count) : slots(count) {}

    // Waits for room; false when the writer has stopped.
    bool Put(std::span<const ZoneRun> runs) {
        std::unique_lock<std::mutex> hold(lock);
        roomOrStop.wait(hold, [&] { return filled < slots.size() || abandoned; });
        if (abandoned) {
            return false;
        }
        slots[(first + filled) % slots.size()].assign(runs.begin(), runs.end());
        ++filled;
        rowOrEnd.notify_one();
        return true;
    }

    // The reading is over, whole or not.
    void End(bool isWhole) {
        const std::lock_guard<std::mutex> hold(lock);
        ended = true;
        whole = isWhole;
        rowOrEnd.notify_all();
    }

    // The next row; the last only once the reading ended whole. Throws
    // ReadingStopped when the reading ended without it.
    std::span<const ZoneRun> Take(bool last) {
        std::unique_lock<std::mutex> hold(lock);
        if (taken) {
            first = (first + 1) % slots.size();
            --filled;
            taken = false;
            roomOrStop.notify_one();
        }
        rowOrEnd.wait(hold, [&] { return filled > 0 || ended; });
        if (filled == 0) {
            throw ReadingStopped();
        }
        if (last) {
            rowOrEnd.wait(hold, [&] { return ended; });
            if (!whole) {
                throw ReadingStopped();
            }
        }
        taken = true;
        return slots[first];
    }

    // The writer has stopped: the reading stops at its next row.
    void Abandon() {
        const std::lock_guard<std::mutex> hold(lock);
        abandoned = true;
        roomOrStop.notify_all();
    }

private:
    std::mutex lock;
    std::condition_variable roomOrStop;
    std::condition_variable rowOrEnd;
    std::vector<std::vector<ZoneRun>> slots;
    std::size_t first = 0;
    std::size_t filled = 0;
    bool taken = false;
    bool ended = false;
    bool whole = false;
    bool abandoned = false;
};

// Rows in flight between the reading and the writer.
constexpr std::size_t RowsInFlight = 32;

}  // namespace

std::optional<StreamedMapWriter::FileStamp> StreamedMapWriter::FileStamp::Of(
    const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileStamp{status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

bool StreamedMapWriter::FileStamp::IsSame(const FileStamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

bool StreamedMapWriter::Write(const std::string& file, FirstReading first,
                              const std::string& path) {
    using Loader::LoadEnding;
    using Loader::LoadOutcome;
    RunRows rows(RowsInFlight);
    LoadOutcome outcome(LoadEnding::NotLoaded);
    std::exception_ptr readingFailed;
    const std::int32_t width = first.width;
    const std::int32_t height = first.height;

    std::thread reading([&] {
        bool whole = false;
        try {
            Tessel::ZoneRowNumbers numbers(width, std::move(first.birthZones));
            std::int64_t rowsRead = 0;
            Loader::DecoderClient::RowReceiver receiver;
            receiver.begin = [&](std::uint32_t w, std::uint32_t h) {
                const bool same = std::int64_t{w} == width && std::int64_t{h} == height;
                return LoadOutcome(same ? LoadEnding::Loaded : LoadEnding::ChangedWhileRead);
            };
            receiver.row = [&](const std::uint8_t* pixels) {
                if (rowsRead == height) {
                    throw ReadingStopped();
                }
                ++rowsRead;
                if (!rows.Put(numbers.AddPixelRow(pixels, first.rule))) {
                    throw ReadingStopped();
                }
            };
            outcome = Loader::DecoderClient::DecodeRows(file, receiver);
            const std::optional<FileStamp> after = FileStamp::Of(file);
            whole = outcome.IsLoaded() && rowsRead == height && numbers.IsWhole() && after &&
                    after->IsSame(first.stamp);
            if (outcome.IsLoaded() && !whole) {
                outcome = LoadOutcome(LoadEnding::ChangedWhileRead);
            }
        } catch (const Tessel::ZoneRowNumbers::Diverged&) {
            outcome = LoadOutcome(LoadEnding::ChangedWhileRead);
        } catch (const ReadingStopped&) {
            outcome = LoadOutcome(LoadEnding::NotLoaded);  // the writer stopped it
        } catch (...) {
            readingFailed = std::current_exception();
        }
        rows.End(whole);
    });

    bool written = false;
    bool readingEnded = false;
    try {
        written = ProcessedMapWriter::WriteRows(
            width, height, first.colours, first.zonesBeforeBorder,
            [&](std::int32_t y) { return rows.Take(y == height - 1); }, path);
    } catch (const ReadingStopped&) {
        readingEnded = true;
    } catch (...) {
        rows.Abandon();
        reading.join();
        throw;
    }
    rows.Abandon();
    reading.join();
    if (readingFailed) {
        Error::RunHandledAction(CountTexts::CaptionProcess,
                                [&] { std::rethrow_exception(readingFailed); });
        return false;
    }
    if (readingEnded || (written && !outcome.IsLoaded())) {
        Error::RunHandledAction(Loader::LoadTexts::CaptionLoad,
                                [&] { Loader::PictureLoad::Fail(outcome); });
        return false;
    }
    return written;
}

}  // namespace Orvo::Count
