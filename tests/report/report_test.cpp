// The compile report page: escaping of everything from the user's files,
// one panel per linear record with the threshold for collapsed panels, odd
// records without a crash, and well-formed markup (checked with xmllint
// where it is installed).
//
// With TAVOC_REPORT_OUT set, the report of examples/demo.hll is also written
// to that file, for the browser test.
#include "report/report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "report/compile_text.h"

namespace tavoc::test {
namespace {

size_t count(const std::string& page, const std::string& what) {
    size_t n = 0;
    for (size_t at = page.find(what); at != std::string::npos; at = page.find(what, at + 1)) ++n;
    return n;
}

// xmllint's messages about the page: as XML (nesting, escaping, entities)
// and as HTML, less the HTML parser's complaints about tags it does not know
// (it predates <details>, <section> and inline SVG). "" when clean; nullopt
// when xmllint is not installed.
std::optional<std::string> lint(const std::string& page) {
    if (access("/usr/bin/xmllint", X_OK) != 0) return std::nullopt;
    char name[] = "/tmp/tavoc_report_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return "cannot create a temporary file";
    FILE* f = fdopen(fd, "wb");
    fwrite(page.data(), 1, page.size(), f);
    fclose(f);
    std::string out;
    for (const char* mode : {"", "--html"}) {
        std::string cmd = std::string("/usr/bin/xmllint --noout ") + mode + " " + name + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        char line[4096];
        std::string previous;
        while (p && fgets(line, sizeof line, p)) {
            std::string l = line;
            // A message is three lines: the message, the context, the caret.
            if (l.find("HTML parser error : Tag ") != std::string::npos &&
                l.find(" invalid") != std::string::npos) {
                for (int k = 0; k < 2; ++k)
                    if (!fgets(line, sizeof line, p)) break;
                continue;
            }
            out += l;
        }
        if (p) pclose(p);
    }
    unlink(name);
    return out;
}

void expect_well_formed(const std::string& page) {
    std::optional<std::string> messages = lint(page);
    if (!messages) return;  // no xmllint here
    EXPECT_EQ(*messages, "");
}

const char kMove[] = "linear(1, 0, 0, 500, 1.0, 1000, 0.0015)\n";

TEST(ReportPage, DemoHasAPanelPerLinearRecordAndThreeSeriesPerAxis) {
    const std::string dir = std::string(TAVOC_SOURCE_DIR) + "/examples";
    CompileRequest req;
    req.source = dir + "/demo.hll";
    req.macro_library = dir + "/hll/system.lib";
    req.write_outputs = false;
    req.collect_records = true;
    CompileResult res = compile(req);
    ASSERT_TRUE(res.finished);
    size_t linear = 0, axes = 0;
    for (const RecordInfo& r : res.records) {
        if (r.opcode != 5 || r.words.empty() || r.words[0] != 186) continue;
        ++linear;
        axes += (r.words.size() - 2) / 19;
    }
    ASSERT_GT(linear, 0u);
    ReportOptions o;
    o.source = "examples/demo.hll";
    const std::string page = render_report(res, o);
    EXPECT_EQ(count(page, "<details class=\"move\""), linear);
    EXPECT_EQ(count(page, "data-series=\"position\""), axes);
    EXPECT_EQ(count(page, "class=\"series\""), 3 * axes);
    // Every program of the source is in the map.
    for (const ProgramSymbol& s : res.programs)
        EXPECT_NE(page.find("<code>" + s.name + "</code>"), std::string::npos) << s.name;
    expect_well_formed(page);
    if (const char* out = std::getenv("TAVOC_REPORT_OUT")) {
        std::ofstream(out, std::ios::binary) << page;
    }
}

TEST(ReportPage, EscapesEverythingFromTheUsersFiles) {
    CompileResult res = compile_text(std::string("plc_program:\nend\nm:\n  ") + kMove + "end\n");
    ASSERT_FALSE(res.records.empty());
    // Hostile text in every place that comes from the user: file names, the line, the
    // statement, the message and its notes (the compiler's own notes carry DOS bytes).
    Diagnostic d;
    d.severity = Severity::warning;
    d.number = 8;
    d.text = "T <b>is</b> & \"adjusted\"";
    d.file = "dir/<x>.hll";
    d.line = 4;
    d.column = 3;
    d.end_column = 9;
    d.source_line = "  linear(<script>alert('x')</script>)\f";
    d.notes = {{"  New Acc. = 1 (counts/200\346s)\375 ]]> \x01", {}}};
    for (RecordInfo& r : res.records) {
        r.file = "dir/<x>.hll";
        r.statement += " ; </code><script>";
        if (r.opcode == 5 && r.words[0] == 186) d.record = r.address;
    }
    res.diagnostics = {d};
    res.programs[1].name = "m&<y>";
    const std::string page = render_report(res, ReportOptions{});
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    EXPECT_EQ(page.find("<b>is"), std::string::npos);
    EXPECT_EQ(page.find("</code><script>"), std::string::npos);
    EXPECT_EQ(page.find('\f'), std::string::npos);
    EXPECT_EQ(page.find('\x01'), std::string::npos);
    EXPECT_NE(page.find("T &lt;b&gt;is&lt;/b&gt; &amp; &quot;adjusted&quot;"), std::string::npos);
    EXPECT_NE(page.find("dir/&lt;x&gt;.hll:4"), std::string::npos);
    EXPECT_NE(page.find("m&amp;&lt;y&gt;"), std::string::npos);
    EXPECT_NE(page.find("(counts/200µs)²"), std::string::npos);
    // The caret range of the message is marked: columns 3 to 8.
    EXPECT_NE(page.find("<mark>linear</mark>"), std::string::npos);
    // The warning stands in its move's panel as well as in the summary.
    EXPECT_EQ(count(page, "T &lt;b&gt;is"), 2u);
    expect_well_formed(page);
}

TEST(ReportPage, PanelsBeyondTheThresholdStartCollapsed) {
    std::string text = "plc_program:\nend\nm:\n";
    for (int i = 0; i < 5; ++i) text += std::string("  ") + kMove;
    text += "end\n";
    CompileResult res = compile_text(text);
    ReportOptions o;
    o.open_panels = 3;
    std::string page = render_report(res, o);
    EXPECT_EQ(count(page, "<details class=\"move\""), 5u);
    EXPECT_EQ(count(page, "<details class=\"move\" id=\"move-"), 5u);
    EXPECT_EQ(count(page, "\" open=\"open\">"), 3u);
    EXPECT_NE(page.find("id=\"move-4\">"), std::string::npos);  // closed
    o.open_panels = 10;
    page = render_report(res, o);
    EXPECT_EQ(count(page, "\" open=\"open\">"), 5u);
}

TEST(ReportPage, BeyondTheDrawnPanelsTheScriptDrawsThemWhenOpened) {
    std::string text = "plc_program:\nend\nm:\n";
    for (int i = 0; i < 4; ++i) text += std::string("  ") + kMove;
    text += "end\n";
    CompileResult res = compile_text(text);
    ReportOptions o;
    o.open_panels = 1;
    o.drawn_panels = 3;
    std::string page = render_report(res, o);
    // None drawn up front, none open (not even the first open_panels).
    EXPECT_EQ(count(page, "<details class=\"move\""), 0u);
    EXPECT_EQ(count(page, "<details class=\"move lazy\" id=\"move-"), 4u);
    EXPECT_EQ(count(page, "<div class=\"lazy-body\"></div>"), 4u);
    EXPECT_EQ(count(page, "data-series=\"position\""), 0u);
    EXPECT_EQ(count(page, " open=\"open\""), 0u);
    expect_well_formed(page);
    o.script = false;  // without the script every panel is drawn up front
    page = render_report(res, o);
    EXPECT_EQ(count(page, "data-series=\"position\""), 4u);
}

TEST(ReportPage, OddRecordsAreNamedNotFollowed) {
    CompileResult res;
    res.finished = true;
    auto rec = [](int address, std::vector<uint16_t> words) {
        RecordInfo r;
        r.address = address;
        r.opcode = 5;
        r.words = std::move(words);
        return r;
    };
    std::vector<uint16_t> half = {186, 3};
    half.resize(2 + 19 + 4, 0);
    half[3] = 100;  // the first block plain, TL = 100
    res.records = {
        rec(1, {186}),                   // no mask
        rec(2, half),                    // one whole block of two, and a stray part
        rec(3, {186, 1, 5}),             // a block of one word
        rec(4, {184, 3}),                // circle without its values
        rec(5, {96, 1, 0, 100, 7}),      // axmove: the position pair cut
        rec(6, {157, 1, 2, 0xFFFF, 3}),  // gear_pos: variables flagged beyond the words
        rec(7, {186, 0xFF}),             // eight axes, no blocks
    };
    const std::string page = render_report(res, ReportOptions{});
    EXPECT_EQ(count(page, "<details class=\"move\""), 4u);
    EXPECT_EQ(count(page, "cannot be read whole"), 4u);
    EXPECT_EQ(count(page, "data-series=\"position\""), 1u);
    EXPECT_EQ(count(page, "the record ends early"), 2u);
    EXPECT_NE(page.find("the record ends before its values"), std::string::npos);
    expect_well_formed(page);
}

}  // namespace
}  // namespace tavoc::test

namespace tavoc::test {
namespace {

// The checks' findings: in the list of messages with their rule, on their
// move's panel, and for a desynchronised move a bar for each axis's end.
TEST(ReportPage, FindingsOnTheirMovesPanelWithTheAxisEnds) {
    auto files = std::make_shared<MemoryFileSystem>();
    files->add("p.hll",
               "plc_program:\n    run_m_program(m)\nend\nm:\n"
               "    linear(3, 0, 1.0, 5000, 1.0, 0, 0, 0, 1.0, 2500, 1.0, 0, 0)\nend\n");
    const checks::Settings settings;
    CompileRequest req;
    req.source = "p.hll";
    req.files = files;
    req.write_outputs = false;
    req.collect_records = true;
    req.checks = &settings;
    const CompileResult r = compile(req);
    ASSERT_FALSE(r.findings.empty());
    const std::string page = render_report(r, {});
    EXPECT_EQ(count(page, "[axis-desync]"), 2u);  // the list and the panel
    EXPECT_EQ(count(page, "[path-deviation]"), 2u);
    const size_t panel = page.find("<details class=\"move\"");
    ASSERT_NE(panel, std::string::npos);
    EXPECT_NE(page.find("[axis-desync]", panel), std::string::npos);
    EXPECT_NE(page.find("2 warnings</summary>", panel), std::string::npos);
    EXPECT_NE(page.find("ends at 1000.0 ms", panel), std::string::npos);
    EXPECT_NE(page.find("ends at 500.0 ms", panel), std::string::npos);
    expect_well_formed(page);
}

// The summary names a download file and its checksum only where one was
// written: a build with errors writes none.
TEST(ReportPage, NamesOnlyTheDownloadFileThatWasWritten) {
    struct Case {
        const char* source;
        bool written;  // the build that made the report wrote its outputs
        bool checksum, download;
    };
    const Case cases[] = {
        {"plc_program:\nend\n", true, true, true},
        {"plc_program:\nend\n", false, true, false},
        {"plc_program:\n  bogus(1)\nend\n", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        CompileResult r = compile_text(c.source);
        r.download_path = "p.LOD";
        ReportOptions o;
        o.download_written = c.written;
        std::string page = render_report(r, o);
        EXPECT_EQ(page.find("<th>Checksum</th>") != std::string::npos, c.checksum);
        EXPECT_EQ(page.find("<th>Download file</th>") != std::string::npos, c.download);
    }
}

// The project file's axes: named on the panels, the timeline and the other
// motion statements, user units beside the counts; each value of a motion
// statement under the axis of its mask bit (mask 2: axis 2), with a project
// file or without.
TEST(ReportPage, AxesAsTheProjectFileNamesThem) {
    const CompileResult r = compile_text(
        "plc_program:\nend\nm:\n  linear(2, 0, 1.0, 1000, 1.0, 0, 0)\n"
        "  axmove(2, 0.25, 4000, 0.5)\nend\n");
    ASSERT_EQ(r.error_count, 0) << r.log;
    tavo::Project project;
    project.axes[1].name = "Y<1>";
    project.axes[1].unit = "mm";
    project.axes[1].counts_per_unit = 100;
    struct Case {
        const tavo::Project* project;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {nullptr,
         {"<h4>Axis 2 — single phase</h4>", "<figcaption>Axis 2</figcaption>", "axes 2 ·",
          "axis 2: a = ", "\"axis\":2,\"label\":\"axis 2\",\"name\":null,\"unit\":null"}},
        {&project,
         {"<h4>Axis 2 (Y&lt;1&gt;) — single phase · <span class=\"note\">1 mm = 100 counts</span>",
          "<figcaption>Axis 2 (Y&lt;1&gt;) <span class=\"note\">(counts; 1 mm = 100 counts)",
          "axes 2 (Y&lt;1&gt;) ·", "1000.00 (10.0000 mm) (drawn)", "5000.00 (50.0000 mm/s)",
          "axis 2 (Y&lt;1&gt;): a = ", "move 1</a>, axes 2 (Y&lt;1&gt;)",
          "\"name\":\"Y\\u003c1\\u003e\",\"unit\":\"mm\",\"per\":100"}},
    };
    for (const Case& c : cases) {
        ReportOptions o;
        o.project = c.project;
        const std::string page = render_report(r, o);
        for (const std::string& s : c.shown) EXPECT_NE(page.find(s), std::string::npos) << s;
        EXPECT_EQ(page.find("axis 1: a = "), std::string::npos);
        expect_well_formed(page);
    }
}

}  // namespace
}  // namespace tavoc::test
