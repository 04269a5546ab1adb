// The editing features over the server's pipes, on one small program with
// an include file: rename, code actions, signature help, inlay hints,
// semantic tokens, folding ranges, document highlight, completion by
// context, and the diagnostics' codes, places and UTF-8 notes.
#include <gtest/gtest.h>

#include <map>

#include "lsp/lsp_client.h"
#include "lsp/text.h"
#include "support/workdir.h"

namespace tavoc::test {
namespace {

using json = nlohmann::json;

const char kMain[] =
    "#define SPEED 2.0\n"                                                       // 0
    "#include \"inc.hll\"\n"                                                    // 1
    "plc_program:\n"                                                            // 2
    "    run_m_program(cycle)\n"                                                // 3
    "end\n"                                                                     // 4
    "cycle:\n"                                                                  // 5
    "    linear(3, 0, 0, 500, 1.0, 1010, 0.0015, 0, 0, 800, 1.0, 1000, 0.5)\n"  // 6
    "    call(home)\n"                                                          // 7
    "    call(park)\n"                                                          // 8
    "    lineer(1, 0, 0, 500, 1.0, 1000, 0.5)\n"                                // 9
    "    axmove(1, 0.5, 0, SPEED)\n"                                            // 10
    "    while (var1 < 3)\n"                                                    // 11
    "        var121 = pos1 + 1\n"                                               // 12
    "    wend\n"                                                                // 13
    "end\n"                                                                     // 14
    "spare:\n"                                                                  // 15
    "    ret()\n"
    "end\n";

// The word home stands here once as a label and twice in comments, which lets the rename test tell
// the two apart.
const char kInc[] =
    "home:\n"
    "    ; go home, not here: home\n"
    "    outp_on(1) ; home\n"
    "    ret()\n"
    "end\n";

class Features : public ::testing::Test {
  protected:
    void SetUp() override {
        // The files go to disk as well as through the open requests, so the server can find the
        // include file and the project file by path. The project file gives axis 2 the name that
        // the inlay hints show.
        dir_.write("main.hll", kMain);
        dir_.write("inc.hll", kInc);
        dir_.write("tavo.toml", "[axis.2]\nname = \"Y\"\n");
        main_ = lsp::path_to_uri(dir_.path() + "/main.hll");
        inc_ = lsp::path_to_uri(dir_.path() + "/inc.hll");
    }

    // A session with both files open; the main file's diagnostics in hand.
    void start(const json& options = json::object()) {
        // The options must go in here, as part of the handshake, before a document is opened.
        initialize(c_, dir_.path(), options);
        open_document(c_, inc_, kInc);
        open_document(c_, main_, kMain);
        // An empty list may be published for the main file before the one with findings, so up to
        // five lists are taken until one has entries. The ASSERT macros return from the enclosing
        // function, which is why this helper returns void.
        for (int i = 0; i < 5 && diagnostics_.empty(); ++i) {
            auto d = diagnostics_of(c_, main_);
            ASSERT_TRUE(d.has_value());
            diagnostics_ = (*d)["params"]["diagnostics"];
        }
        ASSERT_FALSE(diagnostics_.empty());
    }

    json result(const std::string& method, const json& params) {
        // A request without an answer is recorded as a failure and yields null, so a caller that
        // goes on to index the reply has to reckon with null.
        auto r = c_.request(method, params);
        EXPECT_TRUE(r.has_value()) << method;
        if (!r) return nullptr;
        EXPECT_TRUE(r->contains("result")) << *r;
        return (*r)["result"];
    }

    json error(const std::string& method, const json& params) {
        auto r = c_.request(method, params);
        EXPECT_TRUE(r.has_value() && r->contains("error")) << method;
        return r ? (*r)["error"] : json();
    }

    json diagnostic(int code, int line) const {
        // Codes are numbers or strings, and a diagnostic may have none. Comparing as JSON lets a
        // string or a null simply differ from the number, where a conversion to int would throw.
        // The first match on the line wins.
        for (const json& d : diagnostics_)
            if (d.value("code", json()) == code && d["range"]["start"]["line"] == line) return d;
        ADD_FAILURE() << "no diagnostic " << code << " on line " << line << ": " << diagnostics_;
        return json();
    }

    json actions_for(const json& d) {
        // The diagnostic goes back to the server just as it was published, with its data field,
        // from which the server can build the edit.
        return result("textDocument/codeAction",
                      {{"textDocument", {{"uri", main_}}},
                       {"range", d["range"]},
                       {"context", {{"diagnostics", json::array({d})}}}});
    }

    // Members are destroyed in reverse order, so the client goes before the directory its server
    // works in.
    WorkDir dir_;
    LspClient c_;
    std::string main_, inc_;
    // Filled once by start(). A test that edits the document afterwards must read the new list
    // from the later notification, not from here.
    json diagnostics_;
};

json range(int line, int from, int to) {
    return {{"start", position(line, from)}, {"end", position(line, to)}};
}

TEST_F(Features, DiagnosticsOnTheTokenWithCodesAndUtf8Notes) {
    start();
    json t = diagnostic(7, 6);
    EXPECT_EQ(t["range"], range(6, 30, 34));  // the T of the first axis block
    // The micro sign takes two bytes in UTF-8, so this also checks that the note arrives in that
    // encoding.
    EXPECT_EQ(t["relatedInformation"][0]["message"],
              "Truncated T = 1000.000000 * 1.000000 (200µs)");
    // The unknown label: both errors on its first character on.
    EXPECT_EQ(diagnostic(16, 8)["range"], range(8, 9, 13));
    // Two errors, 16 and 53, share this one place, which is why lookups go by code as well as by
    // line.
    EXPECT_EQ(diagnostic(53, 8)["range"], range(8, 9, 13));
    // An unmatched WHILE: on its line, with the number of "Missing WEND".
    c_.notify("textDocument/didChange",
              {{"textDocument", {{"uri", main_}, {"version", 2}}},
               {"contentChanges", json::array({{{"range", range(13, 0, 8)}, {"text", ""}}})}});
    auto d = diagnostics_of(c_, main_, 2);
    ASSERT_TRUE(d.has_value());
    bool found = false;
    // The error is found by its text, so that a wrong code or place shows up as its own failed
    // check rather than as a missing diagnostic.
    for (const json& x : (*d)["params"]["diagnostics"])
        if (x["message"] == "1 WHILE statement without WEND statement") {
            found = true;
            EXPECT_EQ(x["code"], 20);
            EXPECT_EQ(x["range"], range(11, 4, 9));
        }
    EXPECT_TRUE(found) << *d;
}

TEST_F(Features, RenameAcrossIncludeFilesNeverInComments) {
    start();
    // Character 11 lies inside home, which spans 9 to 12. The answer must cover the whole word,
    // not start at the cursor.
    json p = result("textDocument/prepareRename", at(main_, 7, 11));
    EXPECT_EQ(p["range"], range(7, 9, 13));
    EXPECT_EQ(p["placeholder"], "home");
    json edit = result("textDocument/rename", {{"textDocument", {{"uri", main_}}},
                                               {"position", position(7, 11)},
                                               {"newName", "go_home"}});
    ASSERT_TRUE(edit["changes"].is_object());
    EXPECT_EQ(edit["changes"][main_],
              json::array({{{"range", range(7, 9, 13)}, {"newText", "go_home"}}}));
    // The label in the include file; not the words in its comments.
    EXPECT_EQ(edit["changes"][inc_],
              json::array({{{"range", range(0, 0, 4)}, {"newText", "go_home"}}}));
    // A definition: its line and its use.
    edit = result(
        "textDocument/rename",
        {{"textDocument", {{"uri", main_}}}, {"position", position(10, 23)}, {"newName", "FAST"}});
    EXPECT_EQ(edit["changes"][main_].size(), 2u);

    // Refusals, each with its reason.
    struct Case {
        int line, character;
        std::string new_name, reason;
    };
    // The first two rows point at words that cannot be renamed, linear and pos1, whatever the new
    // name. The other four start from the label home and fail on the new name: a keyword, a label
    // already taken, a leading digit, and 30 characters where 21 are allowed.
    for (const Case& k : std::vector<Case>{
             {6, 6, "x", "keyword"},
             {12, 20, "x", "keyword"},
             {7, 11, "linear", "keyword"},
             {7, 11, "cycle", "is a program already"},
             {7, 11, "2go", "no name"},
             {7, 11, "a_label_longer_than_twenty_one", "at most 21"},
         }) {
        SCOPED_TRACE(k.new_name);
        json e = error("textDocument/rename", {{"textDocument", {{"uri", main_}}},
                                               {"position", position(k.line, k.character)},
                                               {"newName", k.new_name}});
        EXPECT_NE(e["message"].get<std::string>().find(k.reason), std::string::npos) << e;
    }
    // The same refusal comes at the prepare step, before the editor has asked the user for a name.
    json e = error("textDocument/prepareRename", at(main_, 6, 6));
    EXPECT_EQ(e["message"], "'linear' is a keyword of the language and cannot be renamed");
}

TEST_F(Features, CodeActionsFixWhatTheDiagnosticsSay) {
    start();
    // The planner's truncated T goes into the source.
    json a = actions_for(diagnostic(7, 6));
    // Only one action may be offered. Its 1000 agrees with 2 * P1 / V1 = 2 * 500 / 1.0, as P0 and
    // V0 are 0 in this block.
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0]["title"], "Write the planned T = 1000 into the source");
    EXPECT_EQ(a[0]["edit"]["changes"][main_],
              json::array({{{"range", range(6, 30, 34)}, {"newText", "1000"}}}));
    // The adjusted T and the new acceleration of the second axis block.
    json adjusted, acceleration;
    // These two are looked up by code alone, so the program must keep a single diagnostic with
    // code 8 and a single one with code 2; with more, the last would be taken.
    for (const json& d : diagnostics_) {
        if (d.value("code", json()) == 8) adjusted = d;
        if (d.value("code", json()) == 2) acceleration = d;
    }
    a = actions_for(adjusted);
    ASSERT_EQ(a.size(), 1u);
    // By the same arithmetic as in the first block, 2 * 800 / 1.0 = 1600 replaces the 1000 at
    // characters 60 to 63.
    EXPECT_EQ(a[0]["edit"]["changes"][main_],
              json::array({{{"range", range(6, 60, 64)}, {"newText", "1600"}}}));
    a = actions_for(acceleration);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0]["edit"]["changes"][main_],
              json::array({{{"range", range(6, 66, 69)}, {"newText", "0.001236"}}}));
    // An unknown word: the nearest words of the language.
    a = actions_for(diagnostic(16, 9));
    // Several near words may be offered, so the count is left open and only the first suggestion
    // is fixed.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a[0]["title"], "Did you mean 'linear'?");
    EXPECT_EQ(a[0]["edit"]["changes"][main_][0]["newText"], "linear");
    // A call of an unknown label creates the subroutine.
    a = actions_for(diagnostic(53, 8));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0]["title"], "Create subroutine 'park'");
    // The new text starts with a line feed, which sets the subroutine apart from the code before
    // it.
    EXPECT_EQ(a[0]["edit"]["changes"][main_][0]["newText"], "\npark:\n    ret()\nend\n");
    // A finding of the checks (a program nothing starts): its suppression
    // comment, carried in the finding's data, comes back as the edit.
    json unused;
    // The code of this finding is a string, so diagnostic(), which takes a number, cannot look it
    // up.
    for (const json& d : diagnostics_)
        if (d.value("code", json()) == "unused-label") unused = d;
    ASSERT_TRUE(unused.is_object()) << diagnostics_;
    EXPECT_EQ(unused["range"]["start"]["line"], 15);
    // Tag 1 is the protocol's "unnecessary", which editors usually show as faded text.
    EXPECT_EQ(unused["tags"], json::array({1}));
    a = actions_for(unused);
    ASSERT_EQ(a.size(), 1u);
    const json& edit = a[0]["edit"]["changes"][main_][0];
    // The place of the edit is compared with the line the finding itself carries, so the check
    // does not depend on where the comment is put.
    EXPECT_EQ(edit["range"]["start"]["line"], unused["data"]["fix"]["line"]);
    EXPECT_NE(edit["newText"].get<std::string>().find("unused-label"), std::string::npos) << edit;
}

TEST_F(Features, SignatureHelpFollowsTheAxisBlocks) {
    start();
    struct Case {
        int line, character;
        int active;
        std::string parameter;
    };
    // After the mask the six parameters P0 to A repeat for the next axis. Counting arguments from
    // 0, argument n > 0 is parameter (n - 1) % 6 + 1: character 44 is argument 7 and gives 1,
    // character 67 is argument 12 and gives 6.
    for (const Case& k : std::vector<Case>{
             {6, 11, 0, "mask"},  // linear(|3
             {6, 14, 1, "P0"},    // first block
             {6, 32, 5, "T"},     // 1010
             {6, 44, 1, "P0"},    // second block: P0 again
             {6, 67, 6, "A"},
             {10, 23, 3, "vel"},  // axmove(1, 0.5, 0, SPEED)
         }) {
        SCOPED_TRACE(k.character);
        json h = result("textDocument/signatureHelp", at(main_, k.line, k.character));
        ASSERT_TRUE(h.is_object()) << h;
        EXPECT_EQ(h["activeParameter"], k.active);
        const json& sig = h["signatures"][0];
        // The parameter's label is not text but a pair of offsets into the signature's label,
        // start and exclusive end. substr wants a length, hence the subtraction.
        const json& range = sig["parameters"][k.active]["label"];
        EXPECT_EQ(sig["label"].get<std::string>().substr(range[0],
                                                         range[1].get<int>() - range[0].get<int>()),
                  k.parameter);
    }
    json h = result("textDocument/signatureHelp", at(main_, 6, 14));
    EXPECT_EQ(h["signatures"][0]["label"], "linear(mask, P0, V0, P1, V1, T, A, ...)");
    EXPECT_EQ(h["signatures"][0]["parameters"][1]["documentation"], "position, counts");
    // An assignment has no parameter list around the cursor, so the answer is null rather than an
    // empty signature.
    EXPECT_TRUE(result("textDocument/signatureHelp", at(main_, 12, 10)).is_null());
}

TEST_F(Features, InlayHintsNameTheArgumentsOfLongStatements) {
    start();
    // The range ends at character 7, yet hints as far along as the second axis block are expected:
    // the server is held to answer for the whole line.
    json hints = result("textDocument/inlayHint",
                        {{"textDocument", {{"uri", main_}}}, {"range", range(6, 0, 7)}});
    std::vector<std::string> labels;
    for (const json& h : hints) labels.push_back(h["label"]);
    // Axis 2 is named in the project file.
    EXPECT_EQ(labels,
              (std::vector<std::string>{"mask:", "1.P0:", "1.V0:", "1.P1:", "1.V1:", "1.T:", "1.A:",
                                        "Y.P0:", "Y.V0:", "Y.P1:", "Y.V1:", "Y.T:", "Y.A:"}));
    // The second hint, "1.P0:", sits directly before its argument, the 0 at character 14.
    EXPECT_EQ(hints[1]["position"], position(6, 14));
    // Short statements get none; the values only when asked for.
    hints = result("textDocument/inlayHint",
                   {{"textDocument", {{"uri", main_}}}, {"range", range(3, 0, 4)}});
    EXPECT_TRUE(hints.empty());
}

TEST_F(Features, InlayHintsOfControllerValuesWhenAskedFor) {
    // The values are off by default and are switched on through the initialization options.
    start({{"inlayHints", {{"controllerValues", true}}}});
    json hints = result("textDocument/inlayHint",
                        {{"textDocument", {{"uri", main_}}}, {"range", range(10, 0, 11)}});
    std::string all = hints.dump();
    // 0.5 * 32768 = 16384. The quotes in the pattern make it match a complete label, and dump()
    // leaves UTF-8 unescaped by default, so the signs can be searched for as they are.
    EXPECT_NE(all.find("\"= 16384 counts per sample² × 32768\""), std::string::npos) << all;
    EXPECT_NE(all.find("\"= 0 counts\""), std::string::npos) << all;
}

TEST_F(Features, SemanticTokensFoldingAndHighlight) {
    start();
    json tokens = result("textDocument/semanticTokens/full", {{"textDocument", {{"uri", main_}}}});
    const json& data = tokens["data"];
    // A token takes five numbers: line step, start step, length, type and modifiers.
    ASSERT_EQ(data.size() % 5, 0u);
    // Decoded: (line, start) -> type, modifiers.
    std::map<std::pair<int, int>, std::pair<int, int>> decoded;
    int line = 0, start = 0;
    for (size_t i = 0; i < data.size(); i += 5) {
        // Lines are relative to the token before. The start is relative only while the line stays
        // the same; after a line step it counts from the line's beginning, so steps (0, 7) after a
        // token at (6, 4) mean (6, 11).
        line += data[i].get<int>();
        start = data[i].get<int>() ? data[i + 1].get<int>() : start + data[i + 1].get<int>();
        decoded[{line, start}] = {data[i + 3], data[i + 4]};
    }
    // These are positions in the list of token types the server announces, so they must change
    // along with the order of that list.
    const int kKeyword = 0, kVariable = 1, kProperty = 2, kFunction = 4, kMacro = 5, kNumber = 6;
    const std::pair<int, int> none{-1, -1};
    // The lookup tests for presence first, because operator[] would insert a missing token as (0,
    // 0), and type 0 would then pass for a keyword.
    auto type = [&](int l, int s) { return decoded.count({l, s}) ? decoded[{l, s}] : none; };
    EXPECT_EQ(type(6, 4).first, kKeyword);                  // linear
    EXPECT_EQ(type(6, 11).first, kNumber);                  // 3
    EXPECT_EQ(type(5, 0), std::make_pair(kFunction, 1));    // cycle: (declaration)
    EXPECT_EQ(type(7, 9).first, kFunction);                 // home in call(home)
    EXPECT_EQ(type(10, 22).first, kMacro);                  // SPEED
    EXPECT_EQ(type(11, 11), std::make_pair(kVariable, 0));  // var1
    // Modifiers are a bit set: 4 is bit 2, as 1 is bit 0 on the declaration above.
    EXPECT_EQ(type(12, 8), std::make_pair(kVariable, 4));   // var121: temporary
    EXPECT_EQ(type(12, 17).first, kProperty);               // pos1

    json folds = result("textDocument/foldingRange", {{"textDocument", {{"uri", main_}}}});
    std::vector<std::pair<int, int>> spans;
    for (const json& f : folds) spans.emplace_back(f["startLine"], f["endLine"]);
    EXPECT_NE(std::find(spans.begin(), spans.end(), std::make_pair(5, 14)), spans.end());   // cycle
    EXPECT_NE(std::find(spans.begin(), spans.end(), std::make_pair(11, 12)), spans.end());  // while

    json marks = result("textDocument/documentHighlight", at(main_, 3, 20));
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0], json({{"range", range(3, 18, 23)}, {"kind", 2}}));
    EXPECT_EQ(marks[1], json({{"range", range(5, 0, 5)}, {"kind", 3}}));
}

TEST_F(Features, CompletionByContext) {
    start();
    auto labels = [&](int line, int character) {
        std::vector<std::string> out;
        // Completion is asked for in the unchanged text, so the cursor stands before a word that
        // is already there; the context to its left decides what is offered.
        json r = result("textDocument/completion", at(main_, line, character));
        for (const json& item : r["items"]) out.push_back(item["label"]);
        return out;
    };
    auto has = [](const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    // After call( the subroutines, after run_m_program( the motion programs.
    EXPECT_EQ(labels(7, 9), (std::vector<std::string>{"spare", "home"}));
    // Both lists are compared whole, so the motion program must be missing from the first and the
    // subroutines from this one.
    EXPECT_EQ(labels(3, 18), std::vector<std::string>{"cycle"});
    // An argument: definitions and variables, each telling the parameter.
    json r = result("textDocument/completion", at(main_, 10, 22));
    bool speed = false;
    // The name is accepted in either case; what counts is that the item tells which parameter it
    // would fill.
    for (const json& item : r["items"])
        if (item["label"] == "SPEED" || item["label"] == "speed")
            speed =
                item["labelDetails"]["description"] == "vel: velocity, counts per sample × 65536";
    EXPECT_TRUE(speed) << r;
    // A statement's start: statement keywords, no state variables.
    std::vector<std::string> start_words = labels(12, 8);
    // Character 8 is where var121 begins. Words that only make sense inside an expression must
    // stay out here, and the check at character 17, after the equals sign, is its mirror image.
    EXPECT_TRUE(has(start_words, "linear") && has(start_words, "while"));
    EXPECT_FALSE(has(start_words, "pos1") || has(start_words, "sin"));
    // In an expression: state variables and functions.
    std::vector<std::string> expression = labels(12, 17);
    EXPECT_TRUE(has(expression, "pos1") && has(expression, "sin"));
    EXPECT_FALSE(has(expression, "linear"));
}

}  // namespace
}  // namespace tavoc::test
