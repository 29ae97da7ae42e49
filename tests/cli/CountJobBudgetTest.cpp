// A streamed count reserves, in the run's memory budget, what grows with the
// zones as it reads: the births and colours a second reading needs, the
// statistics' records, the adjacency's pairs. Counted through CountJob with
// the real decoder, on a map of many one-cell zones.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/AdjacencyFile.h"
#include "cli/BoxCapture.h"
#include "cli/CountJob.h"
#include "cli/CountOptions.h"
#include "cli/MemoryBudget.h"
#include "cli/StatisticsFile.h"
#include "cli/ZoneStatistics.h"
#include "graphics/Color.h"
#include "loader/DecoderClient.h"
#include "support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;
using Orvo::Count::CountJob;
using Orvo::Count::CountOptions;
using Orvo::Count::CountRun;
using Orvo::Count::MemoryBudget;

constexpr int Width = 600;
constexpr int Height = 400;
// A line on every second row and column: one-cell zones.
constexpr std::uint64_t Zones = std::uint64_t{Width / 2} * (Height / 2);

void WriteGrid(const fs::path& path) {
    std::string bytes = "P5\n" + std::to_string(Width) + " " + std::to_string(Height) + "\n255\n";
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            bytes += (x % 2 == 1 || y % 2 == 1) ? '\0' : '\xc8';
        }
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

class CountJobBudget : public testing::Test {
protected:
    void SetUp() override {
        Orvo::Loader::DecoderClient::SetDecoderPath(HALVORA_DECODER_PATH);
        presenter = Orvo::Count::BoxCapture::Install();
        WriteGrid(map);
    }
    void TearDown() override {
        Orvo::Count::BoxCapture::Uninstall(presenter);
        Orvo::Loader::DecoderClient::SetDecoderPath({});
    }
    Orvo::Error::MessagePresenter presenter;
    HalvoraTest::TemporaryFolder temporary{"halvora-count-budget"};
    const fs::path map = temporary.path / "grid.pgm";
};

TEST_F(CountJobBudget, AStreamedCountReservesWhatGrowsWithTheZones) {
    struct Case {
        const char* name;
        bool picture;
        bool stats;
        bool adjacency;
        // What the reservation must have covered beyond the rows.
        std::uint64_t grown;
    };
    const Case cases[] = {
        // The zone of each birth and each zone's colour, 4 bytes each.
        {"picture", true, false, false, Zones * 4 + Zones * sizeof(Orvo::Graphics::Color)},
        {"statistics", false, true, false, Zones * sizeof(Orvo::Count::ZoneRecord)},
        // Each zone has at least its right and lower neighbours.
        {"adjacency", false, false, true, 2 * Zones * sizeof(Orvo::Tessel::ZonePair)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountOptions options;
        options.streaming = CountOptions::Streaming::Always;
        options.seed = 1;
        const fs::path folder = temporary.path / c.name;
        fs::create_directories(folder);
        std::optional<Orvo::Count::StatisticsFile> stats;
        std::optional<Orvo::Count::AdjacencyFile> adjacency;
        MemoryBudget budget(std::uint64_t{1} << 40);
        CountRun run;
        run.budget = &budget;
        if (c.stats) {
            stats.emplace((folder / "stats.csv").string());
            stats->Open();
            run.stats = &*stats;
        }
        if (c.adjacency) {
            adjacency.emplace((folder / "pairs.csv").string());
            adjacency->Open();
            run.adjacency = &*adjacency;
        }
        CountJob job(options);
        const Orvo::Count::CountResult result = job.Run(
            0, map.string(), c.picture ? (folder / "out.png").string() : std::string(), run);
        ASSERT_TRUE(result.counted);
        ASSERT_EQ(static_cast<std::uint64_t>(result.zones), Zones);
        EXPECT_GE(budget.GetPeakUsed(),
                  std::uint64_t{Width} * CountJob::StreamedBytesPerColumn + c.grown);
        EXPECT_EQ(budget.GetUsed(), 0u) << "every reservation is given back";
    }
}

}  // namespace
