// Records and errors of the unplanned motion statements: linear_move,
// linear_move_t, circle, the axis moves, gearing, reset and tuning.
#include <gtest/gtest.h>

#include "support/workdir.h"

namespace tavoc::test {
namespace {

using Words = std::vector<uint16_t>;

// One table row: a statement, the words of the record it must make and the diagnostics it must
// log. A row with empty words and no diags would claim that the statement is accepted silently
// without a record, so a failing row has to name its error.
struct RecordCase {
    std::string source;
    Words words;  // the record's words, empty when the statement must fail
    // Compared as a whole list in order, so a second diagnostic fails the row too. The default
    // lets rows for accepted statements leave it out.
    std::vector<std::string> diags = {};
};

// Compiles each row as a program of its own, so no row depends on the one before. The texts must
// match to the character, including the double space in "ERROR:  ',' Expected" and the space at
// the end of "Invalid N for master ".
void check_cases(const std::vector<RecordCase>& cases) {
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.source);
        ProgramRun run = compile_source(c.source + "\n");
        EXPECT_EQ(run.diags, c.diags);
        if (c.words.empty()) {
            EXPECT_TRUE(run.records.empty());
            continue;
        }
        // The size must be asserted before records[0] is read. A failure here returns from the
        // whole function, so the later rows of the table are not run.
        ASSERT_EQ(run.records.size(), 1u);
        EXPECT_EQ(run.records[0].opcode, 5);
        EXPECT_EQ(run.records[0].words, c.words);
    }
}

const std::string kFew = "ERROR: Too Few Arguments";
const std::string kMany = "ERROR: Too Many Arguments";
const std::string kRange = "ERROR: Number out of range";
// Also the answer to a variable where a literal is needed first, as in circle(var1, ...),
// gear(var1, ...) and even btrate(var1).
const std::string kAxes = "ERROR: Invalid axes code";

// After the code come the axis mask, a mask of the values that are variables, then two values for
// each axis bit. A literal takes two words, low first; a variable takes one, its number less 1. In
// the row with var4 the fourth value is the variable, so the variable mask is 8 and the word is 3.
// The second value of a pair is scaled by 65536 in linear_move, where hex goes in unscaled, but is
// a plain integer from 0 to 8388607 in linear_move_t.
TEST(LinearMove, ValuesAndVariables) {
    check_cases({
        // 1.0 -> 65536 (0, 1); 0x8000 as is; -2.5 -> -163840.
        {"linear_move(3, 1000, 1.0, -5, 0x8000)",
         {185, 3, 0, 1000, 0, 0, 1, 0xFFFB, 0xFFFF, 0x8000, 0}},
        {"linear_move(3, 1000, 1.0, -5, var4)", {185, 3, 8, 1000, 0, 0, 1, 0xFFFB, 0xFFFF, 3}},
        {"linear_move(1, var1, -2.5)", {185, 1, 1, 0, 0x8000, 0xFFFD}},
        {"linear_move_t(1, 2000, 8388607)", {187, 1, 0, 2000, 0, 0xFFFF, 0x7F}},
        {"linear_move_t(1, 2000, -1)", {}, {kRange}},
        {"linear_move_t(1, 2000, 8388608)", {}, {kRange}},
        {"linear_move(1, 2000, 256.0001)", {}, {kRange}},
        {"linear_move(1, 2000, 0x1000001)", {}, {kRange}},
        {"linear_move(1, 2000)", {}, {kFew}},
        {"linear_move(1, 2000, 1.0, 5)", {}, {kMany}},
        {"linear_move(1)", {}, {kFew}},
        {"linear_move(1, 2000, 1.0, var1 var2)", {}, {"ERROR:  ',' Expected"}},
        {"linear_move(1, 2000, pos1)", {}, {"ERROR: Number is Expected"}},
    });
}

TEST(LinearMove, WordLimit) {
    std::string twenty_one;
    for (int i = 0; i < 21; ++i) twenty_one += ", 1";
    std::string sixteen;
    // Hex at the odd places keeps the second value of each pair unscaled, so the last pair of
    // words can be compared with 0x10 directly.
    for (int i = 0; i < 16; ++i) sixteen += i % 2 ? ", 0x10" : ", -7";
    // Mask 0xff counts all eight bits: 16 values of two words fill words 4..35.
    ProgramRun run = compile_source("linear_move(255" + sixteen + ")\n");
    ASSERT_EQ(run.records.size(), 1u);
    EXPECT_EQ(run.records[0].words.size(), 35u);
    EXPECT_EQ(pair(run.records[0], 34), 0x10);
    // 21 values (42 words) are read and fail the count at ")"; a 22nd arrives after more
    // than 40 words and is refused as it comes.
    check_cases({
        {"linear_move(255" + twenty_one + ")", {}, {kMany}},
        {"linear_move(255" + twenty_one + ", 1)", {}, {kMany}},
    });
}

// The mask must have exactly two bits: 3, 5 and 0x30 pass, 1 and 7 do not. Six values follow
// whatever the mask is, and only the fourth is scaled by 65536, so 1.0 gives the words 0, 1 while
// 0x10 stays 0x10, 0. The count is of values and not of words: five variables are too few and
// seven too many, though they take less room than six literals.
TEST(Circle, RecordsAndErrors) {
    const std::string tail = ", 1, 2, 3, 1.0, 5, 6)";
    check_cases({
        {"circle(3" + tail, {184, 3, 0, 1, 0, 2, 0, 3, 0, 0, 1, 5, 0, 6, 0}},
        {"circle(5" + tail, {184, 5, 0, 1, 0, 2, 0, 3, 0, 0, 1, 5, 0, 6, 0}},
        {"circle(0x30" + tail, {184, 0x30, 0, 1, 0, 2, 0, 3, 0, 0, 1, 5, 0, 6, 0}},
        {"circle(3, 1, 2, 3, var9, 5, 6)", {184, 3, 8, 1, 0, 2, 0, 3, 0, 8, 5, 0, 6, 0}},
        {"circle(3, -1, 2, 3, 0x10, 5, 6)",
         {184, 3, 0, 0xFFFF, 0xFFFF, 2, 0, 3, 0, 0x10, 0, 5, 0, 6, 0}},
        {"circle(1" + tail, {}, {kAxes}},
        {"circle(7" + tail, {}, {kAxes}},
        {"circle(var1" + tail, {}, {kAxes}},
        {"circle(3, 1, 2, 3, 1.0, 5)", {}, {kFew}},
        {"circle(3, var1, var2, var3, var4, var5)", {}, {kFew}},
        {"circle(3, 1, 2, 3, 1.0, 5, 6, 7)", {}, {kMany}},
        {"circle(3, var1, var2, var3, var4, var5, var6, var7)", {}, {kMany}},
        {"circle(3, 1, 2, 3, 256.5, 5, 6)", {}, {kRange}},
    });
}

// Three values for each axis bit: a fraction in one word, scaled by 32768, then two values of two
// words each. So 0.5 becomes 16384, the same as the raw 0x4000. The fraction may reach 2.0, which
// is 65536 and leaves 0 in its word, as the 0x10000 row shows; 65537 in decimal is scaled first
// and is far outside. Mask 0 asks for no values, so the three given are too many.
TEST(AxisMove, RecordsAndErrors) {
    check_cases({
        {"axmove(1, 0.5, 10000, 2.0)", {96, 1, 0, 16384, 10000, 0, 0, 2}},
        {"axmove(1, 0x4000, 10000, 2.0)", {96, 1, 0, 16384, 10000, 0, 0, 2}},
        {"axmove(3, 0.5, 10000, 2.0, 1.0, -1, 0x10)",
         {96, 3, 0, 16384, 10000, 0, 0, 2, 32768, 0xFFFF, 0xFFFF, 0x10, 0}},
        {"axmove(1, 0.5, var3, 2.0)", {96, 1, 2, 16384, 2, 0, 2}},
        {"axmove(1, var1, var2, var3)", {96, 1, 7, 0, 1, 2}},
        {"axmove_t(1, 0.5, 10000, 8388607)", {143, 1, 0, 16384, 10000, 0, 0xFFFF, 0x7F}},
        {"axmove_t(1, 0.5, 10000, 8388608)", {}, {kRange}},
        {"axmove_t(1, 0.5, 10000, -1)", {}, {kRange}},
        {"axmove(1, 0x10000, 10000, 2.0)", {96, 1, 0, 0, 10000, 0, 0, 2}},
        {"axmove(1, 65537, 10000, 2.0)", {}, {kRange}},
        {"axmove(1, 2.0001, 10000, 2.0)", {}, {kRange}},
        {"axmove(1, -1, 10000, 2.0)", {}, {kRange}},
        {"axmove(3, 0.5, 10000, 2.0)", {}, {kFew}},
        {"axmove(3, 0x1, 2, 3, 0x1, 5, 6, 0x1, 8, 9)", {}, {kMany}},
        {"axmove(1, 1, 2)", {}, {kFew}},
        {"axmove(0, 1, 2, 3)", {}, {kMany}},
        {"axmove(1, 1, pos1, 3)", {}, {"ERROR: Number is Expected"}},
    });
}

// Two keywords share code 174, so the code in a record does not tell which of them was written.
TEST(AxisMove, EveryKeywordCarriesItsCommandCode) {
    const std::pair<const char*, int> keywords[] = {
        {"axmove", 96},      {"rel_axmove_s", 117}, {"axmove_s", 130},
        {"segment", 137},    {"relmove", 174},      {"rel_axmove_slave", 174},
        {"rel_axmove", 183}, {"rel_axmove_t", 120}, {"axmove_t", 143},
    };
    for (const auto& [keyword, code] : keywords) {
        SCOPED_TRACE(keyword);
        ProgramRun run = compile_source(std::string(keyword) + "(1, 1, 2, 3)\n");
        ASSERT_EQ(run.records.size(), 1u);
        // The fraction 1 gives 32768 and the 2 fills a low and a high word. The last value depends
        // on the code: 120 and 143 store 3 as an integer, words 3, 0, while the others scale it by
        // 65536, words 0, 3.
        EXPECT_EQ(run.records[0].words,
                  (Words{static_cast<uint16_t>(code), 1, 0, 32768, 2, 0,
                         static_cast<uint16_t>(code == 120 || code == 143 ? 3 : 0),
                         static_cast<uint16_t>(code == 120 || code == 143 ? 0 : 3)}));
    }
}

TEST(Gear, RecordsAndErrors) {
    check_cases({
        {"gear(1, 2, 1.5)", {156, 1, 2, 0, 192}},
        {"gear(1, 0x0e, -256, 255.9921875, var5)", {156, 1, 14, 4, 0x8000, 32767, 4}},
        {"gear(3, 2, 1.5)", {}, {"ERROR: Invalid N for master "}},
        {"gear(var1, 2, 1.5)", {}, {kAxes}},
        {"gear(1, 3, 1.5)", {}, {"ERROR: Invalid M for slave "}},
        {"gear(1, var2, 1.5)", {}, {"ERROR: Invalid M for slave "}},
        {"gear(1 2, 1.5)", {}, {"ERROR:  ',' Expected"}},
        {"gear(1, 2, 0.005)", {}, {"ERROR: Ratio too small"}},
        {"gear(1, 2, 256)", {}, {"ERROR: Ratio too large"}},
        {"gear(1, 2, -256.01)", {}, {"ERROR: Ratio too large"}},
        {"gear(1, 2, 2147483647)", {}, {"ERROR: Ratio too large"}},
        {"gear(1, 6, 1.5)", {}, {kFew}},
        {"gear(1, 6, 1.5, 1, 1)", {}, {kMany}},
        {"gear(1, 2)", {}, {kFew}},
        {"gear(1, 2, 1, 1, 1, 1, 1, 1)", {}, {kMany}},
        {"gear_pos(1, 2, 2, 1000)", {157, 1, 2, 0, 256, 1000, 0}},
        {"gear_pos(1, 6, var1, -1, 0.5, var2)", {157, 1, 6, 9, 0, 0xFFFF, 0xFFFF, 64, 1}},
        {"gear_pos(1, 2, 2)", {}, {kFew}},
        {"gear_pos(1, 2, 2, 1000, 3)", {}, {kMany}},
        {"gear_probe(1, 2, 2, 1.5)", {158, 1, 2, 2, 0, 192}},
        {"gear_probe(1, 6, 1, var1, 1.5)", {158, 1, 6, 1, 1, 0, 192}},
        {"gear_probe(1, 2, 3, 1.5)", {}, {"ERROR: Invalid *EXT probe input value"}},
        {"gear_probe(1, 2, var1, 1.5)", {}, {"ERROR: Invalid *EXT probe input value"}},
        {"gear_probe(1, 14, 1, 1, 1, 1, 1)", {}, {kMany}},
    });
}

TEST(Gear, PositionWordLimit) {
    // Ratio and position pairs are three words each: after seven pairs (21 words) the next
    // value is refused as it arrives.
    std::string values;
    // Seven full pairs and one single value: the list stops after the first half of an eighth
    // pair.
    for (int i = 0; i < 7; ++i) values += ", 1, 1000";
    check_cases({{"gear_pos(1, 14" + values + ", 1)", {}, {kMany}}});
}

// These statements differ in how they treat fractions. btrate(3.9) and the 2.9 in kilimit are cut
// to 3 and 2, but reset(165.5, 165) is refused and not cut to 165. Bounds are tested before the
// cut, so -0.5 is out of range for kilim although it would become 0. In kilimit(0x1f, ...) four
// values satisfy a mask of five bits: the bit above the low four asks for no value.
TEST(Settings, ResetBtrateKilimAndEmptyStatements) {
    check_cases({
        {"reset(0xa5, 165)", {114, 0xA5, 0xA5}},
        {"reset(165, 164)", {}, {"ERROR: Wrong reset signature"}},
        {"reset(165.5, 165)", {}, {"ERROR: Wrong reset signature"}},
        {"reset(165)", {}, {kFew}},
        // A value is due after "(".
        {"reset()", {}, {"ERROR: Number is Expected"}},
        {"reset(165, 165, 165)", {}, {kMany}},
        {"reset(165, var1)", {}, {"ERROR: Number is Expected"}},
        {"reset(165 165)", {}, {"ERROR:  ',' Expected"}},
        {"reset_vars()", {169}},
        {"reset_vars(1)", {}, {"ERROR: Syntax Error: missing ) "}},
        {"sighll()", {148}},
        {"sighll(", {}, {"ERROR: Syntax Error: missing ) "}},
        {"btrate(2)", {115, 2}},
        {"btrate(0)", {115, 0}},
        {"btrate(3.9)", {115, 3}},
        {"btrate(4)", {}, {"ERROR: Invalid m"}},
        {"btrate(-1)", {}, {"ERROR: Invalid m"}},
        {"btrate(var1)", {}, {kAxes}},
        {"btrate(2, 3)", {}, {"ERROR: Syntax Error: missing ) "}},
        {"kilim(5, 3, 7)", {116, 5, 3, 7}},
        {"kilimit(0x1f, 0, 14, 2.9, 1)", {116, 0x1F, 0, 14, 2, 1}},
        {"kilim(5, 3, 15)", {}, {kRange}},
        {"kilim(5, -0.5, 1)", {}, {kRange}},
        {"kilim(5, 3)", {}, {kFew}},
        {"kilim(5, 3, 4, 5)", {}, {kMany}},
    });
}

}  // namespace
}  // namespace tavoc::test
