// The language server as an editor meets it: a separate process on pipes.
#include <gtest/gtest.h>

#include <string>

#include "lsp/lsp_client.h"
#include "lsp/text.h"
#include "support/workdir.h"

namespace tavoc::test {
namespace {

using json = nlohmann::json;

// The requests below point into this text by line and column from 0: (5, 6) is in axmove, (5, 24)
// in 2.0, and (6, 9) is the place just after "call(".
const char* kMain =
    "#include \"inc.hll\"\n"
    "plc_program:\n"
    "    var1 = 1\n"
    "end\n"
    "home:\n"
    "    axmove(1, 0.5, 0, 2.0)\n"
    "    call(blink)\n"
    "end\n";

// The include file as the editor holds it, unsaved, with an error; the disk
// has a correct copy.
const char* kIncBuffer =
    "blink:\n"
    "    outp_on(2)\n"
    "    delay(bogus)\n"
    "    ret()\n"
    "end\n";
// Has blink without the bad delay, so a diagnostic about that line can only come from the editor's
// buffer.
const char* kIncDisk = "blink:\n    ret()\nend\n";

void open(LspClient& c, const std::string& uri, const std::string& text) {
    // Leaves the version at 1, so the first change a test sends carries version 2.
    open_document(c, uri, text);
}

TEST(LspServer, EditorSession) {
    WorkDir dir;
    dir.write("main.hll", kMain);
    dir.write("inc.hll", kIncDisk);
    const std::string main_uri = lsp::path_to_uri(dir.path() + "/main.hll");
    const std::string inc_uri = lsp::path_to_uri(dir.path() + "/inc.hll");
    LspClient c;
    initialize(c, dir.path());
    // Opened before the main program, so that the unsaved buffer is already known to the server
    // when main.hll arrives.
    open(c, inc_uri, kIncBuffer);
    open(c, main_uri, kMain);

    // The error of the unsaved include buffer lands on that buffer, under
    // its token; the main program has none.
    std::optional<json> inc;
    for (int i = 0; i < 5; ++i) {  // the first round may still compile inc.hll on its own
        // Each round takes the next publication for the include. If none of the five satisfies the
        // condition, the last one is checked as it is.
        inc = c.diagnostics_for(inc_uri);
        ASSERT_TRUE(inc.has_value());
        bool has_16 = false;
        for (const json& d : (*inc)["params"]["diagnostics"])
            has_16 = has_16 || d.value("code", -1) == 16;
        if (has_16 && (*inc)["params"]["diagnostics"].size() <= 2) break;
    }
    const json& diags = (*inc)["params"]["diagnostics"];
    ASSERT_FALSE(diags.empty());
    EXPECT_EQ(diags[0]["code"], 16);
    EXPECT_EQ(diags[0]["severity"], 1);
    // bogus follows four spaces and "delay(", so it takes columns 10 to 14, with the end
    // exclusive.
    EXPECT_EQ(diags[0]["range"], json({{"start", position(2, 10)}, {"end", position(2, 15)}}));

    // Fixing the buffer clears them.
    c.notify("textDocument/didChange",
             {{"textDocument", {{"uri", inc_uri}, {"version", 2}}},
              {"contentChanges",
               json::array({{{"range", {{"start", position(2, 10)}, {"end", position(2, 15)}}},
                             {"text", "100"}}})}});
    // Publications from before the change may still arrive; they list the error, do not match and
    // are dropped.
    auto cleared = c.wait_for([&](const json& m) {
        return m.value("method", "") == "textDocument/publishDiagnostics" &&
               m["params"]["uri"] == inc_uri && m["params"]["diagnostics"].empty();
    });
    ASSERT_TRUE(cleared.has_value());

    // Hover: a keyword, a number as the controller receives it, a program.
    auto h = c.request("textDocument/hover", at(main_uri, 5, 6));
    ASSERT_TRUE(h.has_value());
    std::string text = (*h)["result"]["contents"]["value"];
    EXPECT_NE(text.find("axmove(mask, acc, pos, vel, ...)"), std::string::npos) << text;
    h = c.request("textDocument/hover", at(main_uri, 5, 24));
    text = (*h)["result"]["contents"]["value"];
    // Column 24 is the last digit of 2.0, and 2.0 x 65536 = 131072.
    EXPECT_NE(text.find("**131072**"), std::string::npos) << text;
    h = c.request("textDocument/hover", at(main_uri, 6, 10));
    text = (*h)["result"]["contents"]["value"];
    EXPECT_NE(text.find("subroutine, address "), std::string::npos) << text;

    // Definitions: a subroutine in the other buffer, the file of an #include.
    auto d = c.request("textDocument/definition", at(main_uri, 6, 11));
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ((*d)["result"],
              json::array({{{"uri", inc_uri},
                            {"range", {{"start", position(0, 0)}, {"end", position(0, 5)}}}}}));
    // Column 2 is inside the word #include, not in the file name, and still leads to the file.
    d = c.request("textDocument/definition", at(main_uri, 0, 2));
    EXPECT_EQ((*d)["result"][0]["uri"], inc_uri);
    auto refs = c.request("textDocument/references", {{"textDocument", {{"uri", main_uri}}},
                                                      {"position", position(6, 11)},
                                                      {"context", {{"includeDeclaration", true}}}});
    // The call in main.hll and, because the declaration is asked for, the label in inc.hll.
    EXPECT_EQ((*refs)["result"].size(), 2u);

    // Symbols of the document and of the workspace.
    auto syms = c.request("textDocument/documentSymbol", {{"textDocument", {{"uri", main_uri}}}});
    ASSERT_TRUE(syms.has_value());
    // Only the document's own programs: blink from the include is not listed.
    ASSERT_EQ((*syms)["result"].size(), 2u);
    EXPECT_EQ((*syms)["result"][0]["name"], "plc_program");
    EXPECT_EQ((*syms)["result"][1]["name"], "home");
    EXPECT_EQ((*syms)["result"][1]["range"],
              json({{"start", position(4, 0)}, {"end", position(7, 3)}}));
    auto ws = c.request("workspace/symbol", {{"query", "BLI"}});
    // BLI finds blink, so a part of the name is enough and case does not count.
    ASSERT_EQ((*ws)["result"].size(), 1u);
    EXPECT_EQ((*ws)["result"][0]["location"]["uri"], inc_uri);

    // Completion: statement keywords as snippets at the start of a
    // statement; after call( the subroutines only.
    auto comp = c.request("textDocument/completion", at(main_uri, 6, 4));
    ASSERT_TRUE(comp.has_value());
    bool axmove = false, blink = false, pos1 = false;
    for (const json& item : (*comp)["result"]["items"]) {
        // The placeholders are the parameters of the syntax line without its "..."; $0 is where
        // the cursor ends up. initialize has announced snippetSupport, which this form needs.
        if (item["label"] == "axmove")
            axmove =
                item.value("insertText", "") == "axmove(${1:mask}, ${2:acc}, ${3:pos}, ${4:vel})$0";
        if (item["label"] == "blink") blink = true;
        if (item["label"] == "pos1") pos1 = true;
    }
    EXPECT_TRUE(axmove);
    EXPECT_FALSE(blink || pos1);
    comp = c.request("textDocument/completion", at(main_uri, 6, 9));
    ASSERT_TRUE(comp.has_value());
    // home and plc_program are labels too, but not subroutines, so one item remains.
    EXPECT_EQ((*comp)["result"]["items"].size(), 1u) << (*comp)["result"];
    EXPECT_EQ((*comp)["result"]["items"][0]["label"], "blink");

    auto down = c.request("shutdown", nullptr);
    ASSERT_TRUE(down.has_value());
    EXPECT_TRUE((*down)["result"].is_null());
    c.notify("exit", nullptr);
    // The input stays open here, so the server ends because of exit and not because its input
    // ended.
    EXPECT_EQ(c.finish(10000, false), 0);
}

// The checks' findings as an editor shows them: the rule as the code with
// a link to its page, unused code greyed out, and the suppression comment
// as a quick fix (also for data the client mangled: no action, no crash).
TEST(LspServer, FindingsWithRuleLinksTagsAndQuickFix) {
    WorkDir dir;
    const std::string text =
        "plc_program:\n    run_m_program(m)\nend\nm:\n"
        "    linear(3, 0, 1.0, 5000, 1.0, 0, 0, 0, 1.0, 2500, 1.0, 0, 0)\nend\n"
        "s:\n    ret()\nend\n";
    dir.write("p.hll", text);
    const std::string uri = lsp::path_to_uri(dir.path() + "/p.hll");
    LspClient c;
    initialize(c, dir.path());
    open(c, uri, text);
    auto published = c.diagnostics_for(uri);
    ASSERT_TRUE(published.has_value());
    const json diags = (*published)["params"]["diagnostics"];
    json desync, unused;
    for (const json& d : diags) {
        // Codes may be numbers, like the 16 above, or strings like these. A json default accepts
        // both, where an int default would throw on a string.
        if (d.value("code", json()) == "axis-desync") desync = d;
        if (d.value("code", json()) == "unused-subroutine") unused = d;
    }
    // Both stay null when no diagnostic has the code; the test then ends here with the whole list
    // in its message.
    ASSERT_TRUE(desync.is_object()) << diags.dump();
    ASSERT_TRUE(unused.is_object()) << diags.dump();
    EXPECT_EQ(desync["severity"], 2);
    // Column 58 is the last argument but one of linear.
    EXPECT_EQ(desync["range"]["start"], position(4, 58));
    const std::string href = desync["codeDescription"]["href"];
    EXPECT_NE(href.find("checks.md#axis-desync"), std::string::npos) << href;
    EXPECT_FALSE(desync.contains("tags"));
    EXPECT_EQ(unused["severity"], 3);
    // Tag 1 is Unnecessary in the protocol, which editors show greyed out. Severity 3 is
    // information, where the 2 above is a warning.
    EXPECT_EQ(unused["tags"], json::array({1}));

    // The diagnostic goes back whole, as an editor returns it. Its data member matters to the
    // action: the copy with changed data below gets none.
    auto actions = c.request("textDocument/codeAction",
                             {{"textDocument", {{"uri", uri}}},
                              {"range", desync["range"]},
                              {"context", {{"diagnostics", json::array({desync})}}}});
    ASSERT_TRUE(actions.has_value());
    ASSERT_EQ((*actions)["result"].size(), 1u) << actions->dump();
    const json& action = (*actions)["result"][0];
    EXPECT_EQ(action["kind"], "quickfix");
    // Column 63 is just past the closing parenthesis, the end of the line. A range that starts and
    // ends there inserts text and replaces nothing.
    const json end = position(4, 63);
    EXPECT_EQ(action["edit"]["changes"][uri],
              json::array({{{"range", {{"start", end}, {"end", end}}},
                            {"newText", "  ; tavo: allow axis-desync"}}}));

    json mangled = desync;
    // A string where a number belongs, and the 7 in the array below is not even an object. Both
    // are passed over, and the result is an empty array, not an error.
    mangled["data"]["fix"]["line"] = "four";
    auto none = c.request("textDocument/codeAction",
                          {{"textDocument", {{"uri", uri}}},
                           {"range", desync["range"]},
                           {"context", {{"diagnostics", json::array({mangled, 7})}}}});
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ((*none)["result"], json::array());
}

TEST(LspServer, SurvivesMalformedInput) {
    LspClient c;
    initialize(c, "/nonexistent");
    c.send_raw("Content-Length: nope\r\n\r\n");
    // The length is right, 9 bytes, so only the body is malformed and the server can find where
    // the next message starts.
    c.send_raw("Content-Length: 9\r\n\r\n{not json");
    // Matched by its error and not by an id, because a message that cannot be parsed has no id to
    // answer to.
    auto parse_error = c.wait_for([](const json& m) { return m.contains("error"); });
    ASSERT_TRUE(parse_error.has_value());
    EXPECT_EQ((*parse_error)["error"]["code"], -32700);
    // Valid JSON but not a request object, hence -32600 and not -32700. The wait below takes the
    // next error to arrive, so the two malformed messages above must cause just one between them.
    c.send(json::array({1, 2}));
    auto invalid = c.wait_for([](const json& m) { return m.contains("error"); });
    EXPECT_EQ((*invalid)["error"]["code"], -32600);

    // These errors come back under the id of their request, so request can find them. hover is
    // refused for a document that is not open and for a textDocument that is no object; the last
    // case is a second initialize.
    struct Case {
        const char* method;
        json params;
        int code;
    } cases[] = {
        {"no/such/method", json::object(), -32601},
        {"textDocument/hover", at("file:///closed.hll", 0, 0), -32602},
        {"textDocument/hover", {{"textDocument", 5}}, -32602},
        {"initialize", json::object(), -32600},
    };
    for (const Case& k : cases) {
        auto r = c.request(k.method, k.params);
        ASSERT_TRUE(r.has_value()) << k.method;
        EXPECT_EQ((*r)["error"]["code"], k.code) << k.method;
    }
    // Notifications get no answer, so what shows that the server took these two is that it still
    // serves the requests after them.
    c.notify("no/such/notification", json::object());
    c.notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///closed.hll"}}},
                                        {"contentChanges", json::array()}});

    // A 10 MB document is taken, compiled and answered for.
    std::string big = "plc_program:\n";
    // 10 << 20 is 10,485,760 bytes; the last line added may go a little beyond it.
    while (big.size() < (10u << 20))
        big += "    var1 = var2 + 1 ; a comment to make the line longer\n";
    big += "end\n";
    open(c, "file:///nonexistent/big.hll", big);
    auto h = c.request("textDocument/hover", at("file:///nonexistent/big.hll", 1, 5), 60000);
    ASSERT_TRUE(h.has_value());
    EXPECT_NE((*h)["result"]["contents"]["value"].get<std::string>().find("var"),
              std::string::npos);
    // request drops what it reads before its answer, so this needs a publication that comes after
    // the answer to the hover.
    EXPECT_TRUE(c.diagnostics_for("file:///nonexistent/big.hll", 120000).has_value());

    // Still serving: a good request after all of it.
    auto ok = c.request("workspace/symbol", {{"query", ""}});
    ASSERT_TRUE(ok.has_value());
    EXPECT_TRUE(ok->contains("result"));
    // Exit without shutdown is status 1.
    c.notify("exit", nullptr);
    EXPECT_EQ(c.finish(10000, false), 1);
}

TEST(LspServer, EndsWhenTheClientDisappears) {
    {
        // No message is sent at all: finish closes the pipe, the input ends without a shutdown,
        // and the status is 1.
        LspClient c;
        EXPECT_EQ(c.finish(10000), 1);  // end of input before anything
    }
    LspClient c;
    initialize(c, "/nonexistent");
    open(c, "file:///nonexistent/a.hll", "plc_program:\nend\n");
    auto r = c.request("textDocument/hover", at("file:///nonexistent/a.hll", 0, 1));
    ASSERT_TRUE(r.has_value());
    // Sent after initialize, so it is accepted, and it makes the end of input below an orderly
    // one: status 0, against 1 above.
    auto before_init = c.request("shutdown", nullptr);
    EXPECT_TRUE(before_init->contains("result"));
    // Promises 100 bytes and sends 10. finish then closes the pipe, and the server must take that
    // as the end and not wait for the rest.
    c.send_raw("Content-Length: 100\r\n\r\n{\"jsonrpc\"");  // cut off mid-message
    EXPECT_EQ(c.finish(10000), 0);
}

TEST(LspServer, RequestsBeforeInitializeAreRefused) {
    LspClient c;
    auto r = c.request("textDocument/hover", at("file:///x.hll", 0, 0));
    ASSERT_TRUE(r.has_value());
    // The protocol's code for a server that is not initialized; this test leaves out initialize on
    // purpose.
    EXPECT_EQ((*r)["error"]["code"], -32002);
    c.notify("exit", nullptr);
    // exit is obeyed even before initialize, and without a shutdown the status is 1.
    EXPECT_EQ(c.finish(10000, false), 1);
}

}  // namespace
}  // namespace tavoc::test
