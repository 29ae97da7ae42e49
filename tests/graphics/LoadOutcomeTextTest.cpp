// The size in a refusal's text: megabytes rounded up, right at the largest
// sizes a header can declare (never "yaklaşık 0 MB").
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "error/TextConversion.h"
#include "loader/LoadOutcome.h"

namespace {

using Orvo::Loader::LoadEnding;
using Orvo::Loader::LoadOutcome;

std::string TooLargeText(std::uint64_t bytes) {
    LoadOutcome outcome(LoadEnding::TooLarge);
    outcome.width = 4000000000u;
    outcome.height = 4000000000u;
    outcome.bytes = bytes;
    outcome.limitBytes = std::uint64_t{300} << 20;
    return Orvo::Error::ToUtf8(outcome.Text());
}

TEST(LoadOutcomeTextTest, TheMegabytesNeededAreRoundedUpEvenAtTheLargestSize) {
    EXPECT_NE(TooLargeText(std::numeric_limits<std::uint64_t>::max())
                  .find("yaklaşık 17592186044416 MB bellek gerekiyor; kullanılabilecek bellek "
                        "300 MB."),
              std::string::npos)
        << TooLargeText(std::numeric_limits<std::uint64_t>::max());
    EXPECT_NE(TooLargeText((std::uint64_t{1} << 20) + 1).find("yaklaşık 2 MB"), std::string::npos);
}

}  // namespace
