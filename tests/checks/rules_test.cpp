// Every rule of the checks on programs where it must fire and on near misses
// where it must not. A backtick in a source marks where a finding of the
// rule must point (it is taken out before the compile); the axes it names
// follow in the case, in the order of the marks.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "pipeline/compile.h"

namespace tavoc::test {
namespace {

using checks::Finding;
using checks::Rule;

// A position in the text that is compiled, with line and column counted from 1, so the default 0,
// 0 equals no mark from strip_marks. Marks and findings are both reduced to this type, which lets
// expect_case compare them as sets.
struct Mark {
    int line = 0, column = 0;
    // Line decides first and column only on a tie, so 5:30 sorts before 6:2. The std::set and
    // std::map in expect_case need this strict order for their keys.
    bool operator<(const Mark& o) const {
        return line != o.line ? line < o.line : column < o.column;
    }
    // EXPECT_EQ on two sets compares their elements with this operator; operator< only orders
    // them.
    bool operator==(const Mark&) const = default;
};

// One program and the rule to judge it by. The marks in the source are the complete expected
// result for that rule, so a source without marks demands that the rule stays silent. Findings of
// other rules on the same program do not count.
struct Case {
    Rule rule;
    std::string source;
    // Axis numbers count from 1, as in {2} for the second axis of mask 3. The default lets cases
    // of rules without an axis leave the list out.
    std::vector<int> axes = {};  // per mark; empty: not checked
};

// Copies the text without its backticks and appends one position to marks for each of them, in
// source order. For example "ab`c" returns "abc" and records 1:3, the place of the c. A tab counts
// as one column, like any other character except the newline.
std::string strip_marks(const std::string& text, std::vector<Mark>& marks) {
    std::string out;
    int line = 1, column = 1;
    for (char c : text) {
        if (c == '`') {
            // The column is not advanced here, so the mark names the character that follows it,
            // and a later mark on the same line still fits the stripped text.
            marks.push_back({line, column});
            continue;
        }
        out += c;
        if (c == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return out;
}

// Limits for the first axis only; the other axes keep the defaults of checks::Settings. The near
// miss that sends axis 2 to 90000 relies on this. On axis 1, targets 12000 and -5000 lie outside
// the position range and 9000 lies inside; velocity 1.5 must break the limit while 1.0 must not.
// Changing a number here can turn a fire case into a near miss or the reverse.
checks::Settings limits_settings() {
    checks::Settings s;
    checks::AxisLimits& x = s.axes[0];
    x.name = "x";
    x.min_position = -1000;
    x.max_position = 10000;
    x.max_velocity = 6000;
    x.max_acceleration = 40000;
    x.max_jerk = 2e6;
    return s;
}

// Compiles main from an in-memory file system and returns the findings of every rule, unfiltered.
// main must be one of the keys of files. The request keeps only a pointer to settings, which is
// valid because the caller's object outlives the compile call.
std::vector<Finding> run_checks(const std::map<std::string, std::string>& files,
                                const std::string& main, const checks::Settings& settings) {
    auto fs = std::make_shared<MemoryFileSystem>();
    for (const auto& [name, text] : files) fs->add(name, text);
    CompileRequest req;
    req.source = main;
    req.files = fs;
    req.write_outputs = false;
    req.checks = &settings;
    CompileResult res = compile(req);
    // Without this check a near miss could pass merely because the compile stopped early and left
    // no findings. The expectation is not fatal, so the findings are still returned and compared.
    EXPECT_TRUE(res.finished);
    return res.findings;
}

// Strips the marks, compiles the rest and requires the rule's findings to stand at exactly the
// marked positions: a missing finding fails, and so does an extra one. The trace prints the source
// with its backticks still in, so a failure shows where the findings were expected.
void expect_case(const Case& c, const std::string& name) {
    SCOPED_TRACE(name + ":\n" + c.source);
    std::vector<Mark> marks;
    const std::string source = strip_marks(c.source, marks);
    const checks::Settings settings = limits_settings();
    std::set<Mark> got;
    // Keyed by position because findings may arrive in another order than the marks. If two
    // findings share a position, the later one's axis is kept.
    std::map<Mark, int> axis_at;
    for (const Finding& f : run_checks({{"prog.hll", source}}, "prog.hll", settings)) {
        // One program can break several rules. The first axis_desync case and the first
        // path_deviation case compile the same linear statement and differ only in where the mark
        // stands, so each must ignore the other's finding.
        if (f.rule != c.rule) continue;
        EXPECT_EQ(f.file, "prog.hll");
        got.insert({f.line, f.column});
        axis_at[{f.line, f.column}] = f.axis;
    }
    // As sets, neither the order of the findings nor a repeated finding at one position matters.
    EXPECT_EQ(got, std::set<Mark>(marks.begin(), marks.end()));
    // Here marks keeps its source order, so axes[i] belongs to the i-th backtick, counted from 0
    // in the message. If no finding stands at a mark, operator[] inserts axis 0, which differs
    // from the expected 1 to 3, so this fails too.
    for (size_t i = 0; i < c.axes.size() && i < marks.size(); ++i)
        EXPECT_EQ(axis_at[marks[i]], c.axes[i]) << "mark " << i;
}

// Programs begin with a PLC program that starts `m`, so that the rules
// about unused programs stay out of the way.
const std::string kHead = "plc_program:\n    run_m_program(m)\nend\nm:\n";

std::string prog(const std::string& body) {
    return kHead + body + "end\n";
}

// Programs where the rule must report, each with at least one mark. The numbers are chosen so that
// the fault can be worked out by hand: in the second case both axes run at a constant 1.0, axis 1
// over 5000 and axis 2 over 2500, so axis 2 needs half the time, ends first and carries the mark.
const std::vector<Case>& fire_cases() {
    // Built on the first call, which comes from a running test, so kHead is already constructed
    // when prog uses it.
    static const std::vector<Case> cases = {
        // axis-desync: at the time of the axis that ends first.
        {Rule::axis_desync,
         prog("    linear(3, 0, 0, 10000, 1.0, 20000, 0.0001, 0, 0, 5000, 1.0, `20000, 0.0001)\n"),
         {2}},
        {Rule::axis_desync,
         prog("    linear(3, 0, 1.0, 5000, 1.0, 0, 0, 0, 1.0, 2500, 1.0, `0, 0)\n"),
         {2}},
        {Rule::axis_desync,
         prog("    linear(7, 0, 1.0, 1000, 1.0, 0, 0, 0, 1.0, 1000, 1.0, 0, 0, 0, 1.0, 500, "
              "1.0, `0, 0)\n"),
         {3}},
        // path-deviation: at the axis mask.
        {Rule::path_deviation,
         prog("    linear(`3, 0, 0, 10000, 1.0, 20000, 0.0001, 0, 0, 5000, 1.0, 20000, 0.0001)\n")},
        {Rule::path_deviation,
         prog(
             "    linear(`3, 0, 0, 10000, 1.0, 20000, 0.0001, 0, 0, 5000, 0.5, 20000, 0.00005)\n")},
        {Rule::path_deviation,
         prog("    linear(`3, 0, 1.0, 5000, 1.0, 0, 0, 0, 1.0, 2500, 1.0, 0, 0)\n")},
        // move-discontinuity: at the start position or velocity.
        {Rule::move_discontinuity,
         prog("    linear(3, 0, 0, 10000, 1.0, 20000, 0.01, 0, 0, 5000, 0.5, 20000, 0.01)\n"
              "    linear(3, 10000, 1.0, 20000, 1.0, 0, 0, `6000, 0.5, 10000, 0.5, 0, 0)\n"),
         {2}},
        {Rule::move_discontinuity,
         prog("    linear(1, 0, 1.0, 1000, 1.0, 0, 0)\n"
              "    linear(1, 1000, `2.0, 3000, 2.0, 0, 0)\n"),
         {1}},
        {Rule::move_discontinuity,
         prog("    linear(2, 0, 1.0, 1000, 1.0, 0, 0)\n"
              "    var1 = 5\n"
              "    print(var1)\n"
              "    linear(2, `2000, 1.0, 3000, 1.0, 0, 0)\n"),
         {2}},
        // A circle moves only the axes of its mask (2 and 3 here).
        {Rule::move_discontinuity,
         prog("    linear(1, 0, 1.0, 1000, 1.0, 0, 0)\n"
              "    circle(6, 1000, 0, 0, 0, 1.0, 90)\n"
              "    linear(1, `2000, 1.0, 3000, 1.0, 0, 0)\n"),
         {1}},
        // end-velocity-reversed: at V1.
        {Rule::end_velocity_reversed,
         prog("    linear(1, 30000, 0, 20000, `0.5, 0, 0.0001)\n"),
         {1}},
        {Rule::end_velocity_reversed, prog("    linear(1, 0, -1.0, 1000, `-1.0, 0, 0)\n"), {1}},
        {Rule::end_velocity_reversed,
         prog("    linear(3, 0, 0, 1000, 1.0, 0, 0, 0, 0, -1000, `1.0, 0, 0)\n"),
         {2}},
        // machine-limit (axis 1: -1000..10000 counts, 6000 counts/s, 40000
        // counts/s^2, 2e6 counts/s^3).
        {Rule::machine_limit, prog("    linear(1, 0, 1.0, `12000, 1.0, 0, 0)\n"), {1}},
        {Rule::machine_limit, prog("    linear(1, 0, 1.5, 3000, `1.5, 0, 0)\n"), {1}},
        {Rule::machine_limit, prog("    axmove(1, 0.5, `20000, 1.0)\n"), {1}},
        {Rule::machine_limit, prog("    linear_move_t(1, `-5000, 200)\n"), {1}},
        {Rule::machine_limit, prog("    linear(1, 0, 0, 1000, 2.0, 0, `0)\n"), {1}},
        // clobbered-temporary: at the read.
        {Rule::clobbered_temporary,
         prog("    var122 = 7\n    var9 = var1 * var2 + var3\n    var10 = `var122\n")},
        {Rule::clobbered_temporary,
         prog("    var122 = 7\n    while (var1 < 10)\n        var10 = `var122\n"
              "        var9 = var1 * var2 + var3\n        var1 = var1 + 1\n    wend\n")},
        {Rule::clobbered_temporary,
         prog("    var121 = 1\n    if (var1 > 0)\n        var9 = var1 * var2 + var3\n    endif\n"
              "    if (`var121 > 3)\n    endif\n")},
        // The read at the end of the line and against punctuation.
        {Rule::clobbered_temporary,
         prog("    var122 = 7\n    var9 = var1 * var2 + var3\n    var10 = var1+`var122\n")},
        {Rule::clobbered_temporary,
         prog("    var122 = 7\n    var9 = var1 * var2 + var3\n    if (var1<`var122)\n    endif\n")},
        // unreachable-code: at the first statement of the stretch.
        {Rule::unreachable_code,
         kHead +
             "    call(s)\nend\ns:\n    var1 = 1\n    ret()\n    `var2 = 3\n    var3 = 4\nend\n"},
        {Rule::unreachable_code, prog("    var1 = 1\n") + "    `var3 = 4\nn:\n    var1 = 2\nend\n"},
        {Rule::unreachable_code,
         kHead + "    call(s)\nend\ns:\n    if (var1 > 0)\n        ret()\n    else\n        ret()\n"
                 "    endif\n    `var4 = 1\nend\n"},
        // unused-subroutine and unused-label: at the label.
        {Rule::unused_subroutine, prog("    var1 = 1\n") + "`s:\n    ret()\nend\n"},
        {Rule::unused_subroutine,
         prog("    call(s1)\n") + "s1:\n    ret()\nend\n`s2:\n    var1 = 1\n    ret()\nend\n"},
        {Rule::unused_subroutine, prog("    var1 = 1\n") +
                                      "`helper:\n    call(helper2)\n    ret()\nend\nhelper2:\n"
                                      "    ret()\nend\n"},
        {Rule::unused_label, prog("    var1 = 1\n") + "`n:\n    var1 = 2\nend\n"},
        {Rule::unused_label, prog("    var1 = 1\n") + "`n1:\nend\n`n2:\nend\n"},
        {Rule::unused_label,
         "`m:\n    var1 = 1\nend\nplc_program:\n    run_m_program(n)\nend\nn:\nend\n"},
        // invariant-loop: at the while.
        {Rule::invariant_loop, prog("    `while (var5 == 0)\n        var6 = 1\n    wend\n")},
        {Rule::invariant_loop, prog("    `while (var5 < 10)\n    wend\n")},
        {Rule::invariant_loop,
         prog("    `while ((var1 < 10) and (var2 > 0))\n        var3 = var3 + 1\n    wend\n")},
        // plc-end-program: at end_program.
        {Rule::plc_end_program, "plc_program:\n    run_m_program(m)\n`end_program\nm:\nend\n"},
        {Rule::plc_end_program,
         "m:\nend\nplc_program:\n    run_m_program(m)\n    var1 = 2\n`end_program\nn:\nend\n"},
        {Rule::plc_end_program,
         "plc_program:\n    run_m_program(m)\n    "
         "run_m_program(n)\n`end_program\nm:\nend\nn:\nend\n"},
    };
    return cases;
}

// Programs that come close to a rule but must not trigger it; none has a mark. Several set a bound
// for the rule: lengths 1000 and 1025 at equal velocity are no desync, while 5000 and 2500 are.
// Others change one detail of a fire case: an if between two moves hides a jump that an assignment
// and a print do not, and var1 * var2 without a third operand leaves var122 alone. A loop is not
// invariant when its body or another program writes the tested variable.
const std::vector<Case>& near_misses() {
    static const std::vector<Case> cases = {
        {Rule::axis_desync,
         prog("    linear(3, 0, 0, 10000, 1.0, 20000, 0.0001, 0, 0, 10000, 1.0, 20000, 0.0001)\n")},
        {Rule::axis_desync,
         prog("    linear(3, 0, 1.0, 1000, 1.0, 0, 0, 0, 1.0, 1025, 1.0, 0, 0)\n")},
        {Rule::axis_desync, prog("    linear(1, 0, 1.0, 1000, 1.0, 0, 0)\n")},
        {Rule::path_deviation,
         prog("    linear(3, 0, 0, 10000, 1.0, 20000, 0.01, 0, 0, 5000, 0.5, 20000, 0.01)\n")},
        {Rule::path_deviation,
         prog("    linear(3, 0, 1.0, 5000, 1.0, 0, 0, 0, 0.5, 2500, 0.5, 0, 0)\n")},
        {Rule::path_deviation, prog("    linear(1, 0, 0, 10000, 1.0, 20000, 0.0001)\n")},
        {Rule::move_discontinuity, prog("    linear(1, 0, 1.0, 1000, 1.0, 0, 0)\n    linear(1, "
                                        "1000, 1.0, 2000, 1.0, 0, 0)\n")},
        {Rule::move_discontinuity,
         prog("    linear(1, 0, 1.0, 1000, 1.0, 0, 0)\n    if (var1 > 0)\n    endif\n"
              "    linear(1, 2000, 1.0, 3000, 1.0, 0, 0)\n")},
        {Rule::move_discontinuity,
         prog("    linear(1, 0, 1.0, 1000, 1.0, 0, 0)\n    axmove(1, 0.5, 2000, 1.0)\n"
              "    linear(1, 2000, 2.0, 3000, 2.0, 0, 0)\n")},
        {Rule::move_discontinuity,
         prog("    linear(1, 0, 1.0, 1000, 1.0, 0, 0)\n    circle(3, 1000, 0, 0, 0, 1.0, 90)\n"
              "    linear(1, 2000, 1.0, 3000, 1.0, 0, 0)\n")},
        {Rule::move_discontinuity, prog("    linear(1, 0, 1.0, 1000, 1.0, 0, 0)\n    linear(2, "
                                        "2000, 1.0, 3000, 1.0, 0, 0)\n")},
        {Rule::end_velocity_reversed, prog("    linear(1, 20000, 0, 30000, 0.5, 0, 0.0001)\n")},
        {Rule::end_velocity_reversed, prog("    linear(1, 1000, 1.0, 0, 0, 0, 0)\n")},
        {Rule::end_velocity_reversed, prog("    linear(1, 0, 1.0, 1000, 1.0, 0, 0)\n")},
        {Rule::machine_limit, prog("    linear(1, 0, 1.0, 9000, 1.0, 0, 0)\n")},
        {Rule::machine_limit, prog("    linear(2, 0, 2.0, 90000, 2.0, 0, 0)\n")},
        {Rule::machine_limit,
         prog("    axmove(1, 0.0001, 9000, 1.0)\n    rel_axmove(1, 0.0001, 50000, 1.0)\n")},
        // Positions that are not the axis's target.
        {Rule::machine_limit,
         prog("    segment(1, 0.0001, 50000, 0.5)\n    rel_axmove_t(1, 0.0001, 50000, 200)\n"
              "    relmove(1, 0.0001, -50000, 0.5)\n")},
        {Rule::clobbered_temporary,
         prog("    var9 = var1 * var2 + var3\n    var122 = 7\n    var10 = var122\n")},
        {Rule::clobbered_temporary,
         prog("    var122 = 7\n    var9 = var1 * var2\n    var10 = var122\n")},
        // User variables whose names begin like a temporary's.
        {Rule::clobbered_temporary,
         prog("    var122 = 7\n    var9 = var1 * var2 + var3\n    var10 = var12 + var120\n")},
        {Rule::clobbered_temporary,
         kHead +
             "    var9 = var1 * var2 + var3\nend\nn:\n    var122 = 1\n    var10 = var122\nend\n"},
        {Rule::unreachable_code, kHead + "    call(s)\nend\ns:\n    var1 = 1\n    ret()\nend\n"},
        {Rule::unreachable_code,
         kHead + "    call(s)\nend\ns:\n    if (var1 > 0)\n        ret()\n    endif\n    var4 = 1\n"
                 "    ret()\nend\n"},
        {Rule::unreachable_code,
         kHead +
             "    call(s)\nend\ns:\n    while (var1 > 0)\n        ret()\n    wend\n    var4 = 1\n"
             "    ret()\nend\n"},
        {Rule::unused_subroutine, prog("    call(s)\n") + "s:\n    ret()\nend\n"},
        {Rule::unused_subroutine, "s:\n    ret()\nend\n" + prog("    call(s)\n")},
        {Rule::unused_subroutine,
         prog("    call(a)\n") + "a:\n    call(b)\n    ret()\nend\nb:\n    ret()\nend\n"},
        {Rule::unused_label, prog("    var1 = 1\n")},
        {Rule::unused_label, "plc_program:\n    stop_m_program(n, m)\nend\nm:\nend\nn:\nend\n"},
        {Rule::unused_label, "plc_program:\nend\n"},
        // No statement starts a program: the host starts them all.
        {Rule::unused_label, "m:\n    var1 = 1\nend\nplc_program:\nend\n"},
        {Rule::invariant_loop, prog("    while (var5 == 0)\n        var5 = var6\n    wend\n")},
        {Rule::invariant_loop, prog("    while (pos1 < 1000)\n    wend\n")},
        {Rule::invariant_loop,
         prog("    while (var5 == 0)\n        call(s)\n    wend\n") + "s:\n    ret()\nend\n"},
        {Rule::invariant_loop,
         "plc_program:\n    run_m_program(m)\n    var5 = 1\nend\nm:\n    while (var5 == 0)\n    "
         "wend\nend\n"},
        {Rule::plc_end_program,
         "plc_program:\n    run_m_program(m)\nend\nm:\nend_program\nn:\nend\n"},
        {Rule::plc_end_program, "m:\nend\nplc_program:\n    run_m_program(m)\nend\n"},
        {Rule::plc_end_program, "m:\nend\nplc_program:\n    run_m_program(m)\nend_program\n"},
    };
    return cases;
}

// The number counts through the whole table, not per rule: the first path_deviation case is #4,
// after three axis_desync cases. Inserting a case renumbers those behind it. A failed case does
// not stop the rest.
TEST(CheckRules, FireWhereMarked) {
    int n = 0;
    for (const Case& c : fire_cases())
        expect_case(c, std::string(checks::rule_info(c.rule).name) + " #" + std::to_string(++n));
}

// With no marks the expected set is empty, so one finding of the case's own rule fails it. Other
// rules may still report: the first plc_end_program program has a label n that nothing starts.
TEST(CheckRules, NearMissesStayQuiet) {
    int n = 0;
    for (const Case& c : near_misses())
        expect_case(c,
                    std::string(checks::rule_info(c.rule).name) + " miss #" + std::to_string(++n));
}

}  // namespace
}  // namespace tavoc::test
