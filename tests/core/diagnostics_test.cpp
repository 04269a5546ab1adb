// Diagnostic reports outside the tokenizer's own errors: warnings with their
// extra line, the end-of-compile structure checks, the fatal stop and the
// warning limit.
#include "core/diagnostics.h"

#include <gtest/gtest.h>

#include "compile/statement_loop.h"
#include "lexer/token_diagnostics.h"
#include "lexer/tokenizer.h"
#include "pipeline/run.h"
#include "support/text_input.h"
#include "support/workdir.h"

namespace tavoc::test {
namespace {

TEST(Diagnostics, WarningsKeepTheRecordAndPrintTheirExtraLine) {
    TextInput in("  var1 rest\n", true);
    in.token();  // var1 at columns 3..6; column 7 is one past it
    // A code set by hand, so that a warning that cleared the record would show.
    in.ctx().cur.hllcode = 24;
    // The column passed is one past the token, yet the marker lands under its start: 7 less the
    // four characters of var1 is column 3. report_warning takes no column and marks the token's
    // last character, column 6.
    warning_at_token_with_text(in.ctx(), 7, "T = 0.015 s");
    report_warning(in.ctx(), 1);
    EXPECT_EQ(in.ctx().cur.hllcode, 24);
    EXPECT_EQ(in.ctx().warning_count, 2);
    EXPECT_EQ(in.ctx().lex.token_code, 105);  // a warning leaves the token state alone
    EXPECT_EQ(in.listing(),
              "   1    0:   var1 rest\n"
              "             ^\n"
              " ***WARNING: T is truncated. T is not a multiple of 5ms.\n"
              "   T = 0.015 s\n"
              "                ^\n"
              " ***WARNING: Position rescaling.\n");
    // The log repeats the source line for each warning, while the listing shows it once. Its
    // indent is 5 characters against the listing's 11 of line number and address, so the markers
    // move from offsets 13 and 16 to 7 and 10.
    EXPECT_EQ(in.log(),
              "       var1 rest\n"
              "       ^\n"
              " ***WARNING: T is truncated. T is not a multiple of 5ms.\n"
              "   T = 0.015 s\n"
              "\n----------------------------------\n\n"
              "       var1 rest\n"
              "          ^\n"
              " ***WARNING: Position rescaling.\n"
              "\n----------------------------------\n\n");
}

TEST(Diagnostics, PassOneReportsNothingButTheTokenStateStillFails) {
    TextInput in("var1\n", false);
    in.token();
    in.ctx().cur.hllcode = 24;
    error_at_token(in.ctx(), 9);
    report_warning(in.ctx(), 1);
    // Callers can still see the failure in pass 1 through the token code, although nothing is
    // counted or printed.
    EXPECT_EQ(in.ctx().lex.token_code, TK_ERROR);
    EXPECT_EQ(in.ctx().cur.hllcode, 24);
    EXPECT_EQ(in.ctx().error_count + in.ctx().warning_count, 0);
    EXPECT_EQ(in.log(), "");
    // Pass 1 writes nothing to the listing: it is recreated before pass 2.
    EXPECT_EQ(in.listing(), "");
}

TEST(Diagnostics, StructureChecksReportEachImbalanceOnce) {
    struct Case {
        // A message carries the difference of two counts: 1 IF against 3 ENDIFs reports 2, and 3
        // ELSEs against 1 IF also report 2. Labels and ends are compared in one direction only, so
        // 1 label with 3 ends passes. plc is an address: 0 is a valid one, -1 means no PLC
        // program.
        int ifs, elses, endifs, whiles, wends, labels, ends, plc;
        const char* text;
    } cases[] = {
        {2, 0, 0, 0, 0, 0, 0, 5, "\n ***ERROR: 2 IF statement without ENDIF statement.\n"},
        {1, 0, 3, 0, 0, 0, 0, 5, "\n ***ERROR: 2 ENDIF statement without IF statement.\n"},
        {1, 3, 1, 0, 0, 0, 0, 5, "\n ***ERROR: 2 ELSE statement without IF statement.\n"},
        {0, 0, 0, 3, 1, 0, 0, 5, "\n ***ERROR: 2 WHILE statement without WEND statement.\n"},
        {0, 0, 0, 1, 4, 0, 0, 5, "\n ***ERROR: 3 WEND statement without WHILE statement.\n"},
        {0, 0, 0, 0, 0, 3, 1, 5, "\n ***ERROR: 2 END statement missing\n"},
        {0, 0, 0, 0, 0, 1, 3, 5, ""},
        {0, 0, 0, 0, 0, 0, 0, -1, "\n ***ERROR: PLC program missing\n"},
        {1, 1, 1, 2, 2, 2, 2, 0, ""},
    };
    for (const Case& c : cases) {
        // A new input for each row, so that text and error count start empty.
        TextInput in("", true);
        BlockState& b = in.ctx().blocks;
        b.if_count = c.ifs;
        b.else_count = c.elses;
        b.endif_count = c.endifs;
        b.while_count = c.whiles;
        b.wend_count = c.wends;
        in.ctx().programs.label_count = c.labels;
        in.ctx().programs.end_count = c.ends;
        in.ctx().programs.plc_address = c.plc;
        check_structure(in.ctx());
        EXPECT_EQ(in.listing(), c.text) << c.text;
        EXPECT_EQ(in.log(), c.text) << c.text;
        // One message counts as one error, whatever number it carries: 2 open IFs still give a
        // count of 1.
        EXPECT_EQ(in.ctx().error_count, *c.text ? 1 : 0) << c.text;
    }
}

TEST(Diagnostics, FatalErrorStopsWithoutSummaryOrMarkers) {
    WorkDir dir;
    TextInput in("", false);  // table overflows stop the run in pass 1 too
    try {
        fatal_error(in.ctx(), 44);
        // Reached only if no exception is thrown; the code after a fatal_error call relies on it
        // not returning.
        FAIL() << "fatal_error returned";
    } catch (const StopRun& stop) {
        EXPECT_EQ(stop.exit_code, kExitAbort);
    }
    // Unlike ordinary errors and warnings, which pass 1 keeps out of the log, the fatal message is
    // written in either pass.
    EXPECT_EQ(in.log(), " \n\n FATAL ERROR!(\nWHILE stack overflow)\n");
    EXPECT_EQ(dir.markers(), "");
}

TEST(Diagnostics, ThousandAndFirstWarningAborts) {
    WorkDir dir;
    TextInput in("var1\n", true);
    in.token();
    // The summary leaves this record out, which is why the log below shows 0 lines of
    // instructions.
    in.ctx().instruction_counter = 1;  // the initial record
    // The limit is inclusive: 1000 warnings must pass without a throw. The next one is still
    // printed and counted before the run stops, hence 1001 in the summary.
    for (int i = 0; i < 1000; ++i) report_warning(in.ctx(), 4);
    EXPECT_EQ(in.ctx().warning_count, 1000);
    try {
        report_warning(in.ctx(), 4);
        FAIL() << "the warning limit did not stop the run";
    } catch (const StopRun& stop) {
        // This stop still ends with totals, unlike the fatal error above. Log and markers are
        // therefore read only after end_stopped_run.
        EXPECT_TRUE(stop.finish);
        EXPECT_EQ(end_stopped_run(in.ctx(), stop), kExitAbort);
    }
    std::string log = in.log();
    EXPECT_NE(log.find(" ***WARNING: Acceleration rescale.\n"
                       "\n----------------------------------\n\n"
                       "TOO MANY WARNINGS. PROGRAM ABORTED.\n"
                       "\n    0 lines of TAVO instructions\n 1001 Warnings\n    0 Errors\n"),
              std::string::npos);
    EXPECT_EQ(dir.markers(), "WO");
}

}  // namespace
}  // namespace tavoc::test
