// The preparation chain against the stages run one after another through
// their working files: for every recorded source and for generated texts
// that stress where pieces are cut (long lines, comments across piece
// boundaries, carriage returns, definitions with blank lines between them,
// includes, macro calls, compound expressions, turbo register lines) and
// that stop in every stage, both give the same exit status, markers, log,
// download file, listing and working files, byte for byte.
#include <gtest/gtest.h>

#include <random>

#include "base/files.h"
#include "pipeline/compile.h"
#include "support/classic_run.h"
#include "support/golden.h"
#include "support/same_run.h"

namespace tavoc::test {
namespace {

TEST(PreparationChain, RecordedSourcesGiveTheStagedFiles) {
    int sources = 0;
    for (const GoldenFixture& f : golden_fixtures()) {
        Files inputs = golden_inputs(f);
        for (const std::string& source : f.sources) {
            std::string stem = source.substr(0, source.size() - 4);
            for (const char* mode : {"", " /turbo"}) expect_same_run(inputs, stem + mode);
            ++sources;
        }
    }
    EXPECT_GT(sources, 0);
}

// Random texts built from the kinds of line where the chain could differ
// from the staged run.
class TextMaker {
  public:
    explicit TextMaker(unsigned seed) : rng_(seed) {}

    Files make() {
        Files f;
        std::string s;
        // One program in four stops in some stage; the others prepare
        // cleanly, so the chain runs to its end.
        stop_ = chance(25) ? pick(1, 4) : 0;
        // Lone carriage returns in one program in five.
        lone_cr_ = chance(20);
        int defines = pick(0, 4);
        for (int i = 0; i < defines; ++i) {
            if (chance(30)) s += blank();
            s += "#define NAME" + std::to_string(i) + " " + std::to_string(pick(1, 999)) + eol();
        }
        if (stop_ == 1) s += "#define BAD\n";  // an illegal definition
        s += "Main:" + eol();
        int lines = pick(5, 40);
        for (int i = 0; i < lines; ++i) s += line(defines);
        s += "end" + eol();
        s += "plc_program:" + eol() + "if inp1 = 1" + eol() + "outp_on(1)" + eol() + "endif" +
             eol() + "end" + eol();
        if (stop_ == 2) s += "#include \"missing.inc\"\n";  // a late stop of the first stage
        f["prog.hll"] = s;
        f["part.inc"] = "var9 = var8 * 2 + var7 - var6\r\n; included comment\nvar1 = 1";
        if (chance(80))
            f["hll/system.lib"] =
                "#start_macro\ntwice(a, b)\na = b * 2 + a - 1\n#end_macro\n"
                "#start_macro\nmove(x)\nlinear(1, x, 100, 0.5)\n#end_macro\n" +
                std::string(stop_ == 3 ? "#start_macro\n\n" : "");  // a nameless macro
        return f;
    }

  private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    std::string eol() {
        int k = pick(1, 20);
        return k == 1 ? "\r\n" : k == 2 && lone_cr_ ? "\r\r\n" : "\n";
    }
    std::string blank() { return std::string(static_cast<size_t>(pick(0, 3)), ' ') + eol(); }
    std::string filler(size_t n) {
        static const char kChars[] = "abcvar1 =+-*;#\t\r";
        std::string out;
        for (size_t i = 0; i < n; ++i) out += chance(90) ? 'x' : kChars[pick(0, sizeof kChars - 2)];
        return out;
    }
    std::string line(int defines) {
        switch (pick(0, 14)) {
            case 0:
                return "var1 = var2 + var3 * var4 - var5" + eol();
            case 1:
                return "  VAR2 = SIN(var3) * 2 + Var4 ; a comment" + eol();
            case 2:
                return "twice var3 var4" + eol();
            case 3:
                return "move 500" + eol();
            case 4:
                return "#include \"part.inc\"" + eol();
            case 5:
                return defines > 0 ? "var1 = NAME0 + 1" + eol() : "delay(10)" + eol();
            case 6:
                // Lines around the piece lengths of the stages (199, 255).
                return "var1 = 1 ;" + filler(static_cast<size_t>(pick(180, 600))) + eol();
            case 7:
                return filler(static_cast<size_t>(pick(190, 520))) + eol();
            case 8:
                return "if pos1 > 100" + eol() + "var2 = err2" + eol() + "else" + eol() +
                       "var3 = vel3" + eol() + "endif" + eol();
            case 9:
                return "while var1 < 10" + eol() + "var1 = var1 + 1" + eol() + "wend" + eol();
            case 10:
                return "call Sub1" + eol();
            case 11:
                // A definition after the top stops the define stage.
                if (stop_ == 4)
                    return "var1 = 1" + std::string(pick(0, 1) ? "\r" : "") + "#define LATE 2" +
                           eol();
                return std::string(lone_cr_ ? "var1 = 1\r" : "var1 = 1") + eol();
            case 12:
                return "var1 = " + std::string(static_cast<size_t>(pick(0, 30)), '(') + "var2" +
                       " + var3 * var4 - var5 / var6 + var7 * var8 - var9" + eol();
            case 13: {
                // A line of just a piece's length, or one byte either side,
                // with a comment or a label in it here and there.
                static const int kLengths[] = {198, 199, 200, 254, 255, 256, 509, 510, 511};
                size_t length = static_cast<size_t>(kLengths[pick(0, 8)]);
                std::string text = "var1 = 2 " + filler(length);
                text.resize(length);
                size_t at = static_cast<size_t>(pick(0, static_cast<int>(length) - 1));
                int mark = pick(0, 3);
                if (mark == 1) text[at] = ';';
                if (mark == 2 && at + 6 < length) text.replace(at, 6, "sub2: ");
                if (mark == 3 && at + 5 < length) text.replace(at, 5, " pos2");
                return text + eol();
            }
            default:
                return "outp_on(2)" + eol();
        }
    }

    std::mt19937 rng_;
    int stop_ = 0;
    bool lone_cr_ = false;
};

TEST(PreparationChain, GeneratedTextsGiveTheStagedFiles) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Files inputs = TextMaker(seed).make();
        expect_same_run(inputs, "prog");
        expect_same_run(inputs, "prog /turbo");
        if (HasFatalFailure()) return;
    }
}

// The in-memory compilation locates its diagnostics through the origins
// the stages carry: the chain places them where the staged run does.
TEST(PreparationChain, DiagnosticsStayLocated) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Files inputs = TextMaker(seed).make();
        inputs["prog.hll"] += "bogus_word(1)\nvar1 = \n";
        std::vector<std::string> seen[2];
        for (int staged = 0; staged < 2; ++staged) {
            for (bool turbo : {false, true}) {
                auto files = std::make_shared<MemoryFileSystem>();
                for (const auto& [name, text] : inputs) files->add(name, text);
                CompileRequest req;
                req.source = "prog.hll";
                req.turbo = turbo;
                req.files = files;
                req.write_outputs = false;
                CompileResult res = staged ? compile_staged(req) : compile(req);
                for (const Diagnostic& d : res.diagnostics)
                    seen[staged].push_back(d.file + ":" + std::to_string(d.line) + ":" +
                                           std::to_string(d.column) + " " + d.text + " | " +
                                           d.source_line);
            }
        }
        EXPECT_EQ(seen[0], seen[1]);
    }
}

}  // namespace
}  // namespace tavoc::test
