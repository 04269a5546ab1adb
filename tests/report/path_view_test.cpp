// The path view's samples: both axes at the same servo samples, thinned to
// a bounded number of points, an axis whose block ends first held at its
// end and the place where it stops named.
#include "report/path_view.h"

#include <gtest/gtest.h>

#include "report/compile_text.h"

namespace tavoc::test {
namespace {

TEST(PathView, SamplesBothAxesAndMarksWhereOneStopsFirst) {
    const CompileResult res = compile_text(
        "plc_program:\nend\nm:\n"
        // Axis 1 over 2000 samples, axis 2 over 1000: axis 2 ends first.
        "  linear(3, 0, 0, 1000, 1.0, 2000, 0.0008, 0, 0, 500, 1.0, 1000, 0.0015)\n"
        "  linear(1, 1000, 1.0, 2000, 1.0, 0, 0)\n"  // names one axis: not in the plane
        "  linear(3, 2000, 1.0, 2200, 1.0, 0, 0, 2000, 1.0, 2200, 1.0, 0, 0)\n"
        "end\n");
    ASSERT_EQ(res.error_count, 0) << res.log;
    const std::vector<ProgramTimeline> tls = build_timelines(res);
    ASSERT_EQ(tls.size(), 1u);
    const std::vector<PathMove> moves = path_moves(tls[0], 1, 2);
    ASSERT_EQ(moves.size(), 2u);
    const PathMove& a = moves[0];
    EXPECT_EQ(a.move, 1);
    EXPECT_EQ(a.samples, 2000);
    EXPECT_EQ(a.step, 5);  // 2000 samples in at most 400 steps
    EXPECT_EQ(a.x.size(), 401u);
    EXPECT_EQ(a.first_done, 1);
    EXPECT_EQ(a.stop_sample, 1000);
    // Axis 2 is held at its end after sample 1000; axis 1 goes on.
    EXPECT_NEAR(a.y[200], 500, 1);
    EXPECT_DOUBLE_EQ(a.y[200], a.y[400]);
    EXPECT_NEAR(a.x[400], 1000, 1);
    EXPECT_GT(a.deviation, 100);  // far from the straight line from (0,0) to (1000, 500)
    const PathMove& b = moves[1];
    EXPECT_EQ(b.move, 3);
    EXPECT_DOUBLE_EQ(b.start_ms, 600);
    EXPECT_EQ(b.step, 1);
    EXPECT_EQ(b.first_done, -1);
    EXPECT_LT(b.deviation, 0.01);  // both axes at one speed: on the diagonal

    const std::string html = render_path_view(tls[0], 1, ReportAxes());
    EXPECT_NE(html.find("axis 2 ends"), std::string::npos);
    EXPECT_NE(html.find("data-move=\"1\" data-axes=\"1,2\" data-step=\"5\" data-samples=\"2000\""),
              std::string::npos);
    EXPECT_EQ(render_path_view(ProgramTimeline{}, 1, ReportAxes()), "");
    EXPECT_EQ(html.find("path-pair"), std::string::npos);  // two axes: one pair
}

TEST(PathView, EveryOtherPairOfThreeAxesIsDrawnToo) {
    const CompileResult res = compile_text(
        "plc_program:\nend\nm:\n"
        "  linear(7, 0, 1.0, 100, 1.0, 0, 0, 0, 1.0, 100, 1.0, 0, 0, 0, 1.0, 200, 1.0, 0, 0)\n"
        "end\n");
    ASSERT_EQ(res.error_count, 0) << res.log;
    const std::string html = render_path_view(build_timelines(res).at(0), 2, ReportAxes());
    EXPECT_NE(html.find("id=\"path-2\" data-axes=\"1,2\""), std::string::npos);
    EXPECT_NE(html.find("<figcaption>Path of axis 1 across and axis 2 up"), std::string::npos);
    EXPECT_NE(html.find("id=\"path-2-1-3\""), std::string::npos);
    EXPECT_NE(html.find("id=\"path-2-2-3\""), std::string::npos);
    EXPECT_EQ(html.find("id=\"path-2-1-2\""), std::string::npos);
}

// The project file's axes name the view's axes and scale them to user
// units; its travel limits are the sides of a box the view takes in, drawn
// only where the file gives them.
TEST(PathView, NamesTheAxesAndDrawsTheTravelLimitsAsABox) {
    const CompileResult res = compile_text(
        "plc_program:\nend\nm:\n"
        "  linear(3, 0, 1.0, 100, 1.0, 0, 0, 0, 1.0, 200, 1.0, 0, 0)\nend\n");
    ASSERT_EQ(res.error_count, 0) << res.log;
    tavo::Project project;
    project.axes[0].name = "X&1";
    project.axes[0].unit = "mm";
    project.axes[0].counts_per_unit = 1000;
    project.axes[0].min_position = -100;
    project.axes[0].max_position = 5000;
    project.axes[1].name = "Y";
    project.axes[1].max_position = 800;
    const std::string html = render_path_view(build_timelines(res).at(0), 1, ReportAxes(&project));
    for (const char* shown : {
             "<figcaption>Path of axis 1 (X&amp;1) across and axis 2 (Y) up",
             "axis 1 (X&amp;1) (counts; 1 mm = 1000 counts)</text>",
             "axis 2 (Y) (counts)</text>",
             "data-limit=\"min\" data-axis=\"1\" x1=\"-100\"",
             "data-limit=\"max\" data-axis=\"1\" x1=\"5000\"",
             "data-limit=\"max\" data-axis=\"2\" x1=\"-100\" y1=\"-800\" x2=\"5000\"",
             // The table in user units beside counts (to the tenth of a
             // count); axis 2 has none.
             "(0.0, 0.0) → (100.0, 200.0)<br/>",
             "<span class=\"user\">(0.0000 mm, —) → (0.1000 mm, —)</span>",
         })
        EXPECT_NE(html.find(shown), std::string::npos) << shown;
    EXPECT_EQ(html.find("data-limit=\"min\" data-axis=\"2\""), std::string::npos);
    // The view in counts holds the whole box: x from -100 to 5000.
    const size_t box = html.find("viewBox=\"", html.find("class=\"path-data\""));
    ASSERT_NE(box, std::string::npos);
    double x0 = 0, y0 = 0, dx = 0, dy = 0;
    ASSERT_EQ(sscanf(html.c_str() + box, "viewBox=\"%lf %lf %lf %lf", &x0, &y0, &dx, &dy), 4);
    EXPECT_LE(x0, -100);
    EXPECT_GE(x0 + dx, 5000);
    EXPECT_LE(-y0 - dy, 0);
    EXPECT_GE(-y0, 800);
}

}  // namespace
}  // namespace tavoc::test
