// The moves the checks follow, as the statement table describes them: which
// controller commands move the axes their mask selects, and what an
// unplanned move asks of each axis.
#include "checks/arguments.h"

#include <gtest/gtest.h>

#include <set>

#include "lang/statements.h"

namespace tavoc::checks {
namespace {

// The keywords of every command code for which `pred` holds.
template <typename Pred>
std::set<std::string> commands_where(Pred pred) {
    std::set<std::string> out;
    for (int code = 0; code < 256; ++code)
        if (pred(code)) out.insert(lang::command_name(code));
    return out;
}

TEST(CheckedMoves, TheTableNamesTheMovesAndTheirTargets) {
    // A mask of axis 1 and flags 0: enough for the commands to tell.
    const std::set<std::string> moving = commands_where([](int code) {
        const int words[] = {code, 1, 0};
        return motion_axes(words, 3) == 1;
    });
    EXPECT_EQ(moving,
              (std::set<std::string>{"axmove", "axmove_s", "axmove_t", "circle",
                                     "linearmove/linear_move_s/linear", "linear_move",
                                     "linear_move_t", "rel_axmove", "rel_axmove_s", "rel_axmove_t",
                                     "relmove/rel_axmove_slave", "segment"}));
    // The unplanned ones, each with one axis of literal values.
    const std::set<std::string> unplanned = commands_where([](int code) {
        const int words[] = {code, 1, 0, 1, 2, 0, 3, 0};
        std::vector<AxisRequest> axes;
        return unplanned_move(words, 8, axes);
    });
    std::set<std::string> expected = moving;
    expected.erase("circle");
    expected.erase("linearmove/linear_move_s/linear");
    EXPECT_EQ(unplanned, expected);
}

TEST(CheckedMoves, UnplannedMovesGiveTargetsOnlyWhereThePositionIsOne) {
    struct Case {
        int code;
        std::vector<int> words;  // after the command code
        std::optional<int32_t> target, velocity, acceleration;
        int target_argument;
    };
    const Case cases[] = {
        // axmove(1, 0.5, 70000, 2.0): acceleration word, position pair,
        // velocity pair.
        {96, {1, 0, 16384, 70000 & 0xFFFF, 1, 0, 2}, 70000, 131072, 16384, 2},
        // rel_axmove: the same words, but the position is a distance.
        {183, {1, 0, 16384, 70000 & 0xFFFF, 1, 0, 2}, std::nullopt, 131072, 16384, -1},
        // axmove_t: a time, no velocity.
        {143, {1, 0, 16384, 500, 0, 25, 0}, 500, std::nullopt, 16384, 2},
        // linear_move(2, 9000, var7): axis 2 of the 8-bit mask, the
        // velocity a variable (flag bit 1).
        {185, {2, 2, 9000, 0, 6}, 9000, std::nullopt, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        std::vector<int> w{c.code};
        w.insert(w.end(), c.words.begin(), c.words.end());
        std::vector<AxisRequest> axes;
        ASSERT_TRUE(unplanned_move(w.data(), static_cast<int>(w.size()), axes)) << c.code;
        ASSERT_EQ(axes.size(), 1u) << c.code;
        EXPECT_EQ(axes[0].axis, c.code == 185 ? 2 : 1) << c.code;
        EXPECT_EQ(axes[0].target, c.target) << c.code;
        EXPECT_EQ(axes[0].velocity, c.velocity) << c.code;
        EXPECT_EQ(axes[0].acceleration, c.acceleration) << c.code;
        EXPECT_EQ(axes[0].target_argument, c.target_argument) << c.code;
    }
}

}  // namespace
}  // namespace tavoc::checks
