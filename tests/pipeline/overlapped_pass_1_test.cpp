// Pass 1 reads the chain's text while the stages still write it. Whatever
// stops, and wherever (a stage late in a text much larger than the pipe
// between them, or pass 1 while the stages run on), the run leaves what the
// stages run one after another leave, and reports the same diagnostics.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/files.h"
#include "pipeline/compile.h"
#include "support/classic_run.h"
#include "support/same_run.h"

namespace tavoc::test {
namespace {

// A program of some megabyte of prepared text (several times what the pipe
// holds) with every kind of statement pass 1 keeps tables of.
std::string long_body() {
    std::string s = "Main:\n";
    for (int i = 0; i < 6000; ++i) {
        s += "var1 = var2 + var3 * var4 - var5\ntwice var3 var4\noutp_on(2)\n";
        // Fewer blocks than the tables hold.
        if (i % 20 == 0)
            s +=
                "if (pos1 > " + std::to_string(i) +
                ")\nvar2 = err2\nelse\nvar3 = 1\nendif\nwhile (var1 < 10)\nvar1 = var1 + 1\nwend\n";
    }
    s += "end\nplc_program:\nif inp1 = 1\noutp_on(1)\nendif\nend\n";
    return s;
}

// More IFs open at once than pass 1's block stack holds: pass 1 stops.
std::string nested_ifs() {
    std::string s;
    for (int i = 0; i < 300; ++i) s += "if (inp1_reg & 1)\n";
    return s;
}

std::string plus_chain(int plus) {
    std::string e = "var1=1";
    for (int i = 0; i < plus; ++i) e += "+1";
    return e + "\n";
}

struct Case {
    const char* what;
    std::string head, tail;
};

std::vector<Case> cases() {
    const std::string none;
    return {
        {"no stop", none, none},
        {"the include stage stops at the end", none, "#include \"missing.inc\"\n"},
        {"the define stage stops at the end", none, "#define LATE 2\n"},
        {"the macro stage stops at the end", none,
         "m(" + std::string(60, 'b') + "," + std::string(60, 'c') + "," + std::string(60, 'd') +
             ",x)\n"},
        {"the split stage stops at the end", none, plus_chain(50)},
        {"pass 1 stops at the start while the stages run on", "Early:\n" + nested_ifs(), none},
        {"pass 1 stops, then the include stage", "Early:\n" + nested_ifs(),
         "#include \"missing.inc\"\n"},
        {"pass 1 stops, then the split stage", "Early:\n" + nested_ifs(), plus_chain(50)},
        {"pass 1 stops at the end", none, "Late:\n" + nested_ifs()},
    };
}

Files inputs_of(const Case& c) {
    return {{"prog.hll", c.head + long_body() + c.tail},
            {"hll/system.lib",
             "#start_macro\ntwice(a, b)\na = b * 2 + a - 1\n#end_macro\n"
             "#start_macro\nm(a,b,c,d)\na\n#end_macro\n"}};
}

TEST(OverlappedPass1, StopsAnywhereGiveTheStagedFiles) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        Files inputs = inputs_of(c);
        expect_same_run(inputs, "prog");
        expect_same_run(inputs, "prog /turbo");
    }
}

// The compile API's run in memory: the same exit status, log, diagnostics
// and outputs as with the stages one after another.
TEST(OverlappedPass1, StopsAnywhereGiveTheStagedDiagnostics) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        Files inputs = inputs_of(c);
        inputs["prog.hll"] += "bogus_word(1)\n";
        for (bool turbo : {false, true}) {
            CompileResult res[2];
            for (int staged = 0; staged < 2; ++staged) {
                auto files = std::make_shared<MemoryFileSystem>();
                for (const auto& [name, text] : inputs) files->add(name, text);
                CompileRequest req;
                req.source = "prog.hll";
                req.turbo = turbo;
                req.files = files;
                req.write_outputs = false;
                req.return_outputs = true;
                res[staged] = staged ? compile_staged(req) : compile(req);
            }
            EXPECT_EQ(res[0].exit_code, res[1].exit_code);
            EXPECT_EQ(res[0].log, res[1].log);
            EXPECT_EQ(res[0].download, res[1].download);
            EXPECT_EQ(res[0].listing.size(), res[1].listing.size());
            ASSERT_EQ(res[0].diagnostics.size(), res[1].diagnostics.size());
            for (size_t i = 0; i < res[0].diagnostics.size(); ++i) {
                const Diagnostic &a = res[0].diagnostics[i], &b = res[1].diagnostics[i];
                EXPECT_EQ(a.file + ":" + std::to_string(a.line) + ":" + std::to_string(a.column) +
                              " " + a.text + " | " + a.source_line,
                          b.file + ":" + std::to_string(b.line) + ":" + std::to_string(b.column) +
                              " " + b.text + " | " + b.source_line);
            }
        }
    }
}

}  // namespace
}  // namespace tavoc::test
