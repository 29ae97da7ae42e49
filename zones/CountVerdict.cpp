// Orvo::Tessel::CountVerdict: one pass over the pixels and the runs of each
// row, the zones' areas, then the line ends of the runs.
#include "zones/CountVerdict.h"

#include <algorithm>
#include <stdexcept>

#include "error/WorkProgress.h"

namespace Orvo::Tessel {

namespace {

// Sets near[x] to 1 for the pixels of the row whose every channel is at
// most limit, 0 for the others; answers how many are dark (every channel at
// most NearBlackLimit, one above 0). Distinct buffers: the loop vectorises.
std::uint64_t TallyRow(const std::uint8_t* __restrict row, std::uint8_t* __restrict near,
                       std::size_t width, std::uint8_t limit) {
    unsigned dark = 0;
    for (std::size_t x = 0; x < width; ++x) {
        const std::uint8_t brightest =
            std::max(row[4 * x], std::max(row[4 * x + 1], row[4 * x + 2]));
        // 1 to NearBlackLimit: the subtraction wraps 0 round to 255.
        dark += static_cast<std::uint8_t>(brightest - 1) < CountVerdict::NearBlackLimit;
        // The mark also covers exact black and does not say whether the rule took the pixel as
        // border; the runs settle that in Judge. With a limit of 52, a brightest channel of 40
        // sets the mark but adds nothing to dark, as 39 is not below 32.
        near[x] = brightest <= limit;
    }
    return dark;
}

}  // namespace

const char* CountDoubt::Name() const {
    switch (reason) {
        case Reason::NearBlackPixels:
            return "near_black_pixels";
        case Reason::LineEnds:
            return "line_ends";
        case Reason::Specks:
            return "specks";
        case Reason::LargestZone:
            return "largest_zone";
    }
    return "unknown";
}

std::uint8_t CountVerdict::DarkLimit(BorderSetting setting) {
    if (setting.automatic) {
        return NearBlackLimit;
    }
    // Added as int and capped before the cast, so a high threshold cannot wrap: 20 gives 52, while
    // 240 gives 255 rather than 16.
    return static_cast<std::uint8_t>(std::min(255, setting.threshold + int{NearBlackLimit}));
}

CountVerdict CountVerdict::Judge(const std::uint8_t* pixels, std::size_t stride,
                                 const ZoneLabeller& labels, BorderSetting setting) {
    CountVerdict verdict;
    const auto width = static_cast<std::size_t>(labels.GetWidth());
    const std::int32_t height = labels.GetHeight();
    // Tested before the pixels, so an empty picture may come with a null pointer; it also keeps
    // JudgeZones from dividing by zero.
    if (width == 0 || height <= 0) {
        return verdict;
    }
    if (pixels == nullptr || stride < width * 4) {
        throw std::invalid_argument("count verdict: no pixels or rows shorter than the map's");
    }
    const std::uint8_t limit = DarkLimit(setting);
    // One buffer serves all rows: TallyRow overwrites every entry, so nothing is left from the row
    // before.
    std::vector<std::uint8_t> nearBlackMarks(width);
    for (std::int32_t y = 0; y < height; ++y) {
        if (y % ZoneLabeller::RowsPerReport == 0) {
            Error::ReportWork(Error::WorkStage::Counting, static_cast<std::uint64_t>(y),
                              static_cast<std::uint64_t>(height));
            Error::ThrowIfWorkCancelled();
        }
        // One pass along the row (vectorised), then the runs (zone pixels)
        // over its near-black marks.
        const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * stride;
        const std::uint64_t dark = TallyRow(row, nearBlackMarks.data(), width, limit);
        std::uint64_t nearBlack = 0;
        // Runs hold only cells not taken as border, so dark border pixels drop out here. With
        // marks 1 1 1 0 and a run from 2 to 4 (end exclusive), one pixel counts.
        for (const auto run : labels.Runs(y)) {
            unsigned inRun = 0;
            for (std::size_t x = run.start; x < run.end; ++x) {
                inRun += nearBlackMarks[x];
            }
            nearBlack += inRun;
        }
        // Unlike nearBlack, this includes pixels the rule took as border.
        verdict.darkPixels += dark;
        verdict.nearBlackPixels += nearBlack;
    }
    verdict.JudgeZones(labels);
    return verdict;
}

CountVerdict CountVerdict::JudgeAutomatic(const ZoneLabeller& labels, std::uint64_t darkPixels) {
    CountVerdict verdict;
    if (labels.GetWidth() <= 0 || labels.GetHeight() <= 0) {
        return verdict;
    }
    // Set before JudgeZones, whose last step reads it. nearBlackPixels stays 0, so that doubt
    // cannot arise here.
    verdict.darkPixels = darkPixels;
    verdict.JudgeZones(labels);
    return verdict;
}

void CountVerdict::JudgeZones(const ZoneLabeller& labels) {
    const std::uint32_t zones = labels.GetZoneCount();
    std::uint64_t largest = 0;
    for (std::uint32_t zone = 1; zone <= zones; ++zone) {
        const std::uint64_t area = labels.GetZoneArea(zone);
        // Adds to the member without resetting it, so this must run once, on a fresh verdict.
        specks += area <= SpeckCells;
        largest = std::max(largest, area);
    }
    // Each side becomes a double before the product, which avoids integer overflow. Both callers
    // have already returned for an empty picture; without zones the share is 0.
    largestZoneShare = static_cast<double>(largest) / (static_cast<double>(labels.GetWidth()) *
                                                       static_cast<double>(labels.GetHeight()));
    // Comes last, because Conclude reads the specks and the share set above.
    Conclude(LineEnds::Find(labels, &ends, EndsKept));
}

void CountVerdict::Conclude(const LineEnds::Found& found) {
    using Reason = CountDoubt::Reason;
    const bool lossy = darkPixels != 0;
    // With 5 ends of which 2 face a border, a picture with dark pixels gets 5 and one without gets
    // 2.
    lineEnds = lossy ? found.ends : found.facing;
    // Clearing first means a repeated call does not list a doubt twice. The pushes below follow
    // the order of Reason, which AddDistantEnds relies on to find its place.
    doubts.clear();
    if (nearBlackPixels != 0) {
        doubts.push_back({Reason::NearBlackPixels, double(nearBlackPixels)});
    }
    if (lineEnds != 0) {
        doubts.push_back({Reason::LineEnds, double(lineEnds)});
    }
    if (lossy && specks != 0) {
        doubts.push_back({Reason::Specks, double(specks)});
    }
    if (lossy && largestZoneShare >= MostOfTheMap) {
        doubts.push_back({Reason::LargestZone, largestZoneShare});
    }
}

// Call this after Conclude, which overwrites lineEnds and rebuilds the doubts.
void CountVerdict::AddDistantEnds(std::uint64_t distant) {
    if (distant == 0 || darkPixels != 0) {
        return;
    }
    lineEnds += distant;
    const auto raised = std::find_if(doubts.begin(), doubts.end(), [](const CountDoubt& doubt) {
        return doubt.reason == CountDoubt::Reason::LineEnds;
    });
    if (raised != doubts.end()) {
        // Keeps the doubt's figure equal to lineEnds: 2 facing ends and 3 distant ones give 5 in
        // both.
        raised->figure = double(lineEnds);
        return;
    }
    // In the order of the reasons: after the near-black pixels only.
    const auto after = std::find_if(doubts.begin(), doubts.end(), [](const CountDoubt& doubt) {
        return doubt.reason != CountDoubt::Reason::NearBlackPixels;
    });
    doubts.insert(after, CountDoubt{CountDoubt::Reason::LineEnds, double(lineEnds)});
}

}  // namespace Orvo::Tessel
