// The handler convention: which box each kind of exception gives, under which
// caption, and the failure value each result type answers.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "error/Handlers.h"
#include "support/RecordingPresenter.h"

namespace {

using namespace Orvo::Error;
using HalvoraTest::ErrorBoxFlags;
using HalvoraTest::RecordedBox;
using HalvoraTest::RecordingPresenter;

// Throws each kind of exception inside the handlers and checks both the value that comes back and
// the box that a RecordingPresenter collected. Each ConventionCase pairs a throwing callable with
// its expected box, and the parameterized test sends it through RunHandled with three result types
// and through RunHandledAction. The two plain tests cover a body that succeeds and a thrown type
// that the handlers let through.
const std::u16string OperationCaption = u"Harita Düzenleme Hatası";

struct ConventionCase {
    const char* name;
    std::function<void()> raise;
    RecordedBox expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of its raw bytes.
void PrintTo(const ConventionCase& c, std::ostream* out) {
    *out << c.name;
}

class HandlerConventionTest : public testing::TestWithParam<ConventionCase> {};

TEST_P(HandlerConventionTest, ShowsOneErrorBoxAndAnswersTheFailureValue) {
    const ConventionCase& c = GetParam();
    RecordingPresenter presenter;

    // Stays false only if the exception left the body at raise().
    bool ran = false;
    EXPECT_FALSE(RunHandled(OperationCaption, false, [&] {
        c.raise();
        ran = true;
        return true;
    }));
    EXPECT_FALSE(ran);
    EXPECT_EQ(RunHandled(OperationCaption, 0,
                         [&] {
                             c.raise();
                             return 42;
                         }),
              0);
    // The body would return a real address, so a null result can only be the failure value.
    int target = 5;
    EXPECT_EQ(RunHandled(OperationCaption, static_cast<int*>(nullptr),
                         [&] {
                             c.raise();
                             return &target;
                         }),
              nullptr);
    EXPECT_FALSE(RunHandledAction(OperationCaption, c.raise));

    // Four handled calls above, one box each. A call added there has to raise this count.
    ASSERT_EQ(presenter.boxes.size(), 4u);
    for (const RecordedBox& box : presenter.boxes) {
        EXPECT_EQ(box, c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Exceptions, HandlerConventionTest,
    testing::Values(
        ConventionCase{
            "OwnExceptionUnderItsOwnCaption",
            [] { throw Exception(u"Harita koordinatlari doğru değil!", u"Harita Erişim Hatası"); },
            {u"Harita koordinatlari doğru değil!", u"Harita Erişim Hatası", ErrorBoxFlags}},
        ConventionCase{"StandardExceptionUnderTheOperationsCaption",
                       [] { throw std::length_error("string too long"); },
                       {u"string too long", OperationCaption, ErrorBoxFlags}},
        ConventionCase{"AllocationFailure",
                       [] { throw std::bad_alloc(); },
                       {u"std::bad_alloc", OperationCaption, ErrorBoxFlags}},
        ConventionCase{"EmptyStandardText",
                       [] { throw std::runtime_error(""); },
                       {u"", OperationCaption, ErrorBoxFlags}},
        ConventionCase{"ToolkitExceptionWithItsMessage",
                       [] { throw ToolkitException(u"Tuval çizilemiyor"); },
                       {u"Tuval çizilemiyor", OperationCaption, ErrorBoxFlags}},
        ConventionCase{"ToolkitExceptionWithoutMessage",
                       [] { throw ToolkitException(); },
                       {u"", OperationCaption, ErrorBoxFlags}}),
    [](const testing::TestParamInfo<ConventionCase>& testCase) {
        // GoogleTest accepts only letters, digits and underscores here, and the names must be
        // unique.
        return std::string(testCase.param.name);
    });

TEST(HandlersTest, SuccessShowsNothingAndAnswersTheBodysResult) {
    RecordingPresenter presenter;
    // The failure value -1 differs from the body's 7, so the result shows which of the two was
    // returned.
    EXPECT_EQ(RunHandled(OperationCaption, -1, [] { return 7; }), 7);
    EXPECT_TRUE(RunHandledAction(OperationCaption, [] {}));
    EXPECT_TRUE(presenter.boxes.empty());
}

TEST(HandlersTest, OtherExceptionTypesPassThroughUnhandled) {
    RecordingPresenter presenter;
    // The lambda has no return statement, so without the explicit bool its result would be deduced
    // as void and would not match the failure value.
    EXPECT_THROW(RunHandled(OperationCaption, false, []() -> bool { throw 17; }), int);
    EXPECT_TRUE(presenter.boxes.empty());
}

}  // namespace
