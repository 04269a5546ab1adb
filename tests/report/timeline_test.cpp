// The program timeline: moves back to back through straight-line code,
// delays as time, everything the records cannot time as labelled gaps, and
// positions continuous where planned moves follow each other.
#include "report/timeline.h"

#include <gtest/gtest.h>

#include <cmath>

#include "report/compile_text.h"
#include "report/report.h"

namespace tavoc::test {
namespace {

using Kind = TimelineEntry::Kind;

TEST(Timeline, MovesBackToBackDelaysAsTimeAndGapsWhereTheRecordsCannotTell) {
    // 1000 samples = 200 ms per move at 1 count/sample over 1000 counts.
    const CompileResult res = compile_text(
        "plc_program:\nend\n"
        "sub:\n  linear(1, 0, 1.0, 1000, 1.0, 0, 0)\n  ret()\nend\n"
        "m:\n"
        "  linear(1, 0, 1.0, 1000, 1.0, 0, 0)\n"
        "  var1 = 2\n"  // takes no time, ends nothing
        "  linear(3, 1000, 1.0, 2000, 1.0, 0, 0, 0, 1.0, 1000, 1.0, 0, 0)\n"
        "  delay(500)\n"
        "  call(sub)\n"
        "  while (var1 < 3)\n"
        "    linear(2, 1000, 1.0, 2000, 1.0, 0, 0)\n"
        "    axmove(1, 0.5, 100, 1.0)\n"
        "    delay(var4)\n"
        "  wend\n"
        "end\n");
    ASSERT_EQ(res.error_count, 0) << res.log;
    const std::vector<ProgramTimeline> tls = build_timelines(res);
    ASSERT_EQ(tls.size(), 2u);  // no timeline for the PLC program
    EXPECT_EQ(tls[0].name, "sub");
    EXPECT_TRUE(tls[0].subroutine);
    ASSERT_EQ(tls[0].entries.size(), 2u);
    EXPECT_EQ(tls[0].entries[1].labels, std::vector<std::string>{"ret: returns to the caller"});

    const ProgramTimeline& m = tls[1];
    EXPECT_EQ(m.name, "m");
    EXPECT_EQ(m.moves, 3);
    EXPECT_EQ(m.axes, (std::vector<int>{1, 2}));
    struct Want {
        Kind kind;
        double from, to;
        int move;
        size_t labels;
    };
    // Move numbers count every linear record of the file (the subroutine's is 1).
    const Want want[] = {
        {Kind::move, 0, 200, 2, 0},    {Kind::move, 200, 400, 3, 0},
        {Kind::delay, 400, 500, 0, 1}, {Kind::gap, 500, 500, 0, 2},  // call, while
        {Kind::move, 500, 700, 4, 0},  {Kind::gap, 700, 700, 0, 3},  // axmove, delay(var), wend
    };
    ASSERT_EQ(m.entries.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        const TimelineEntry& e = m.entries[i];
        EXPECT_EQ(e.kind, want[i].kind);
        EXPECT_DOUBLE_EQ(e.start_ms, want[i].from);
        EXPECT_DOUBLE_EQ(e.end_ms, want[i].to);
        EXPECT_EQ(e.move, want[i].move);
        EXPECT_EQ(e.labels.size(), want[i].labels);
    }
    EXPECT_EQ(m.entries[2].labels[0], "delay 100 ms");
    EXPECT_EQ(m.entries[3].labels[0], "call sub: runs a subroutine");
    EXPECT_EQ(m.entries[5].labels[0], "axmove: a move the controller plans");
    EXPECT_EQ(m.entries[5].labels[1], "delay by var4: time unknown");
    EXPECT_DOUBLE_EQ(m.total_ms, 700);

    // Values at a time: axis 1 at 1 count/sample = 5000 counts/s.
    ProfilePoint s;
    ASSERT_TRUE(timeline_state(m, 1, 300, s));
    EXPECT_NEAR(s.position, 1500, 1);
    EXPECT_NEAR(s.velocity, 5000, 1);
    EXPECT_FALSE(timeline_state(m, 1, 450, s));  // the delay: not drawn
    EXPECT_FALSE(timeline_state(m, 1, 600, s));  // move 4 names axis 2 only
    ASSERT_TRUE(timeline_state(m, 2, 600, s));
    EXPECT_NEAR(s.position, 1500, 1);
}

TEST(Timeline, PositionsAreContinuousWhereTheDemosMovesFollowEachOther) {
    const std::string dir = std::string(TAVOC_SOURCE_DIR) + "/examples";
    CompileRequest req;
    req.source = dir + "/demo.hll";
    req.macro_library = dir + "/hll/system.lib";
    req.write_outputs = false;
    req.collect_records = true;
    const CompileResult res = compile(req);
    int joints = 0;
    for (const ProgramTimeline& tl : build_timelines(res)) {
        for (size_t i = 1; i < tl.entries.size(); ++i) {
            const TimelineEntry &a = tl.entries[i - 1], &b = tl.entries[i];
            if (a.kind != Kind::move || b.kind != Kind::move) continue;
            for (int axis : b.axes) {
                ProfilePoint before, after;
                if (!timeline_state(tl, axis, a.end_ms - 1e-9, before)) continue;
                ASSERT_TRUE(timeline_state(tl, axis, b.start_ms + 1e-9, after));
                EXPECT_NEAR(before.position, after.position, 1) << tl.name << " axis " << axis;
                ++joints;
            }
        }
    }
    EXPECT_GT(joints, 0);
}

TEST(Timeline, OddRecordsBecomeGapsAndTheLongestBlockStaysBounded) {
    CompileResult res;
    res.finished = true;
    res.programs = {ProgramSymbol{"m", 1, false, false}};
    auto rec = [](int address, int opcode, std::vector<uint16_t> words) {
        RecordInfo r;
        r.address = address;
        r.opcode = opcode;
        r.words = std::move(words);
        return r;
    };
    std::vector<uint16_t> longest = {186, 3};
    for (int axis = 0; axis < 2; ++axis) {
        // TS 65535, TL 2^31 - 1, the rest saturated: no planner writes it.
        std::vector<uint16_t> block(19, 0x7FFF);
        block[0] = 0xFFFF;
        block[1] = 0xFFFF;
        longest.insert(longest.end(), block.begin(), block.end());
    }
    res.records = {
        rec(1, 5, {186}),              // no mask: a gap
        rec(2, 5, {186, 1, 5}),        // a block of one word: a gap
        rec(3, 25, {0}),               // a delay without its time: no time
        rec(4, 5, longest),            // drawn, however long
        rec(5, 30, {}),                // a call without its address
        rec(6, 5, {186, 1, 0, 0, 0}),  // cut short
    };
    const std::vector<ProgramTimeline> tls = build_timelines(res);
    ASSERT_EQ(tls.size(), 1u);
    ASSERT_EQ(tls[0].moves, 1);
    const std::string page = render_report(res, ReportOptions{});
    EXPECT_NE(page.find("call ?: runs a subroutine"), std::string::npos);
    EXPECT_NE(page.find("cannot be drawn"), std::string::npos);
    EXPECT_LT(page.size(), 2'000'000u);
}

TEST(Timeline, PageStatesTheAssumptionAndCarriesTheDataOfTheScript) {
    CompileResult res = compile_text(
        "plc_program:\nend\nm:\n  linear(1, 0, 1.0, 1000, 1.0, 0, 0)\n  if (var1 > 0)\n"
        "  endif\nend\n");
    // A finding of the checks on the move stands in the timeline's list.
    checks::Finding f;
    f.message = "a <finding>";
    for (const RecordInfo& r : res.records)
        if (r.opcode == 5) f.record = r.address;  // the linear record
    res.findings.push_back(f);
    const std::string page = render_report(res, ReportOptions{});
    EXPECT_NE(page.find("<span class=\"warning\">check: a &lt;finding&gt;</span>"),
              std::string::npos);
    EXPECT_NE(page.find("<g class=\"tl-move flagged\""), std::string::npos);
    EXPECT_NE(page.find("<section id=\"timeline\">"), std::string::npos);
    EXPECT_NE(page.find("Assumption of this view."), std::string::npos);
    EXPECT_NE(page.find("<strong>gap G1</strong>: if: a branch"), std::string::npos);
    EXPECT_NE(page.find("<a href=\"#move-1\">move 1</a>"), std::string::npos);
    // One data block; a move as [start, end, number, [[axis, [phases]]]].
    EXPECT_NE(page.find("<script type=\"application/json\" id=\"tl-data\">[{\"name\":\"m\","
                        "\"span\":200,\"axes\":[1],\"truncated\":false,\"moves\":[[0,200,1,[[1,[[0,"
                        "200,0,5000,0,0]]]]]]"
                        "}]</script>"),
              std::string::npos);
}

}  // namespace
}  // namespace tavoc::test
