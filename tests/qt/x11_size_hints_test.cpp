#include "qt/x11_size_hints.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kalvoro {
namespace {

using Hints = SizeHints;
constexpr std::uint32_t kPlaceAndSize = 0b1111;  // position and size, from the user and program
constexpr std::uint32_t kGravity = 1U << 9;
constexpr std::uint32_t kMaxSize = 1U << 5;
// Qt's unset base size, (-1, -1), scaled by 1.5 and rounded.
constexpr auto kMinusTwo = static_cast<std::uint32_t>(-2);

// flags, x, y, width, height, min, max, step, aspects, base, gravity.
constexpr Hints MakeHints(std::uint32_t flags, std::uint32_t minWidth, std::uint32_t minHeight,
                          std::uint32_t step, std::uint32_t baseWidth, std::uint32_t baseHeight) {
  return {{flags, 132, 227, 267, 279, minWidth, minHeight, 4000, 3000, step, step, 0, 0, 0, 0,
           baseWidth, baseHeight, 1}};
}

struct StepCase {
  const char* name;
  Hints written;
  Hints expected;
};

class UnitStepTable : public ::testing::TestWithParam<StepCase> {};

TEST_P(UnitStepTable, AllowsEverySizeFromTheMinimumUp) {
  const StepCase& c = GetParam();
  EXPECT_EQ(c.written.WithUnitStep().words, c.expected.words) << c.name;
}

constexpr std::uint32_t kQtScaled = kPlaceAndSize | kGravity | Hints::kMinSizeFlag |
                                    Hints::kResizeIncrementFlag | Hints::kBaseSizeFlag;

INSTANTIATE_TEST_SUITE_P(
    QtsHints, UnitStepTable,
    ::testing::Values(
        // At 1.5 and 2 Qt asks for steps of two device pixels from a negative base.
        StepCase{"scale 1.5", MakeHints(kQtScaled, 12, 21, 2, kMinusTwo, kMinusTwo),
                 MakeHints(kQtScaled, 12, 21, 1, 12, 21)},
        StepCase{"scale 2.5, steps of three", MakeHints(kQtScaled, 20, 35, 3, kMinusTwo, kMinusTwo),
                 MakeHints(kQtScaled, 20, 35, 1, 20, 35)},
        // At 1.25 the step is one already; only the base size is no size.
        StepCase{"scale 1.25",
                 MakeHints(kQtScaled, 10, 18, 1, static_cast<std::uint32_t>(-1),
                           static_cast<std::uint32_t>(-1)),
                 MakeHints(kQtScaled, 10, 18, 1, 10, 18)},
        StepCase{"a maximum size stays", MakeHints(kQtScaled | kMaxSize, 12, 21, 2, 0, 0),
                 MakeHints(kQtScaled | kMaxSize, 12, 21, 1, 12, 21)},
        StepCase{"a step without a minimum has no base",
                 MakeHints(kPlaceAndSize | Hints::kResizeIncrementFlag | Hints::kBaseSizeFlag, 0, 0,
                           2, kMinusTwo, kMinusTwo),
                 MakeHints(kPlaceAndSize | Hints::kResizeIncrementFlag, 0, 0, 1, 0, 0)},
        // Unscaled, Qt writes no step: nothing to correct.
        StepCase{"scale 1",
                 MakeHints(kPlaceAndSize | kGravity | Hints::kMinSizeFlag, 8, 14, 0, 0, 0),
                 MakeHints(kPlaceAndSize | kGravity | Hints::kMinSizeFlag, 8, 14, 0, 0, 0)}));

}  // namespace
}  // namespace kalvoro
