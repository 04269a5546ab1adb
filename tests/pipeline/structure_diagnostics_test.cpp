// The end-of-compile structure errors as data: at the statement that opened
// the unmatched block (or the closing one that found none open), on its
// first word, with the number of the error that says so of one statement;
// the listing keeps its text without a place.
#include <gtest/gtest.h>

#include "pipeline/compile.h"

namespace tavoc::test {
namespace {

TEST(StructureDiagnostics, AtTheUnmatchedStatement) {
    struct Case {
        const char* main;
        const char* inc;
        std::string text, file;
        int line, column, end_column, number;
    };
    const std::vector<Case> cases = {
        {"plc_program:\n  var1 = 1\n  while (var1 > 2)\n    var2 = 1\nend\n", "",
         "1 WHILE statement without WEND statement", "p.hll", 3, 3, 8, 20},
        {"plc_program:\n  wend\n  var1 = 1\n  wend\nend\n", "",
         "2 WEND statement without WHILE statement", "p.hll", 2, 3, 7, 19},
        {"plc_program:\n  if (var1 > 2)\n    if (var2 > 2)\n    endif\nend\n", "",
         "1 IF statement without ENDIF statement", "p.hll", 2, 3, 5, 22},
        {"plc_program:\n  endif\nend\n", "", "1 ENDIF statement without IF statement", "p.hll", 2,
         3, 8, 21},
        {"plc_program:\n  else\nend\n", "", "1 ELSE statement without IF statement", "p.hll", 2, 3,
         7, 21},
        // In an include file: there.
        {"plc_program:\nend\n#include \"m.inc\"\n", "\n\tmove_it:\n\tvar1 = 2\n",
         "1 END statement missing", "m.inc", 2, 2, 9, 50},
        {"plc_program:\n  if (var1 > 2)\nend\n#include \"m.inc\"\n", "   endif\n", "", "", 0, 0, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.main);
        auto files = std::make_shared<MemoryFileSystem>();
        files->add("p.hll", c.main);
        files->add("m.inc", c.inc);
        CompileRequest req;
        req.source = "p.hll";
        req.files = files;
        req.write_outputs = false;
        CompileResult res = compile(req);
        if (c.text.empty()) {
            EXPECT_EQ(res.error_count, 0);
            continue;
        }
        ASSERT_EQ(res.diagnostics.size(), 1u);
        const Diagnostic& d = res.diagnostics[0];
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.file, c.file);
        EXPECT_EQ(d.line, c.line);
        EXPECT_EQ(d.column, c.column);
        EXPECT_EQ(d.end_column, c.end_column);
        EXPECT_EQ(d.number, c.number);
        EXPECT_NE(res.listing.find(" ***ERROR: " + c.text), std::string::npos);
    }
}

}  // namespace
}  // namespace tavoc::test
