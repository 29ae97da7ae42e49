// Orvo::Tessel::DarkLineRows: the automatic border rule (DarkLines.h) a row
// at a time. Rows of pixels go in from the top; rows of the border mask come
// out, final, Delay rows later; only a window of Window rows of brightness
// and marks is held, whatever the picture's height.
//
// Each step of the rule looks a few rows up and down, and the steps run in
// the order the rule gives them (every valley before the gaps that look at
// it, every gap before the one-pixel zones beside it), so the mask is the
// rule's own. When row r comes in:
//
//   row r          its brightness, and its pixels as dark as black marked
//   row r - 4      valleys started there (they read the brightness of rows
//                  r - 8 to r and mark rows r - 6 to r - 2)
//   row r - 8      gaps closed there (they read the marks of rows r - 10 to
//                  r - 6, whose valleys are all found, and mark r - 9 to r - 7)
//   row r - 10     its one-pixel zones freed (the marks of rows r - 11 to
//                  r - 9 have all their gaps): row r - 10 is final
//
// Beyond the picture's top and bottom the rows are mirrored, as beyond its
// sides. A row whose pixels are all black or brighter than ValleyLimit (a
// plain row) starts none of the three steps, since each takes or frees only
// pixels from 1 to ValleyLimit of its own row: its mask is its black pixels,
// as under the exact rule, and the steps are skipped there.
//
// Whether the rule applies at all (a picture with a dark grey pixel) is for
// the caller to decide: the rows count the dark grey pixels that came.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orvo::Tessel {

class DarkLineRows {
public:
    // The rows held, and how many rows after row y came in its mask is final.
    static constexpr std::int32_t Window = 16;
    static constexpr std::int32_t Delay = 10;

    // A picture of width x height pixels (both at least 1). Throws
    // std::invalid_argument otherwise; std::bad_alloc.
    DarkLineRows(std::int32_t width, std::int32_t height);
    DarkLineRows(const DarkLineRows&) = delete;
    DarkLineRows& operator=(const DarkLineRows&) = delete;

    // The next row from the top: width pixels of four bytes (blue, green,
    // red, alpha). Throws std::logic_error for a row beyond the height;
    // Error::WorkCancelled when the calling thread's work is cancelled.
    void AddPixelRow(const std::uint8_t* bgra);
    // Once every row has come: the last rows become final. Throws
    // std::logic_error when rows are missing.
    void Finish();

    // The rows from the top whose masks are final.
    std::int32_t GetFinishedRows() const { return finished; }
    // The mask of a finished row (1: border, 0: zone), width bytes. A row
    // finished by the last call of AddPixelRow or Finish stays readable
    // until the next call of AddPixelRow.
    const std::uint8_t* GetMaskRow(std::int32_t y) const { return Marks(y); }
    // Whether row y, come in and not yet overwritten, is plain: black and
    // bright pixels only.
    bool IsPlainRow(std::int32_t y) const {
        return !hasMiddle[static_cast<std::size_t>(y % Window)];
    }
    // The row of the exact rule for row y, come in and not yet overwritten:
    // 1 for its black pixels, 0 for the others (valid until the next call).
    const std::uint8_t* GetBlackRow(std::int32_t y);
    // The pixels come so far with every channel at most DarkLines::DarkLimit
    // and one above 0.
    std::uint64_t GetDarkGreyPixels() const { return darkGreyPixels; }

private:
    // The padded brightness row of picture row y (mirrored beyond the top
    // and the bottom), pointing at its first pixel.
    std::uint8_t* Brightness(std::int32_t y);
    std::uint8_t* Marks(std::int32_t y);
    const std::uint8_t* Marks(std::int32_t y) const;
    // The steps of the rule for picture row y.
    void FindValleys(std::int32_t y);
    void CloseGaps(std::int32_t y);
    void FreePeaks(std::int32_t y);
    // The steps due once row `last` has come (rows beyond the picture at
    // the end).
    void Advance(std::int32_t last);

    std::int32_t width;
    std::int32_t height;
    std::size_t paddedWidth;
    std::int32_t rowsIn = 0;
    std::int32_t finished = 0;
    std::uint64_t darkGreyPixels = 0;
    std::vector<std::uint8_t> brightness;  // Window padded rows
    std::vector<std::uint8_t> marks;       // Window rows
    std::array<bool, Window> hasMiddle{};  // a pixel from 1 to ValleyLimit
    std::vector<std::uint8_t> candidates;
    std::vector<std::uint8_t> black;    // GetBlackRow's row
    std::vector<std::uint8_t> noLine;   // the marks beyond the top and bottom for gaps
    std::vector<std::uint8_t> allLine;  // and for one-pixel zones
};

}  // namespace Orvo::Tessel
