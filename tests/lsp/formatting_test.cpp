// Formatting through the language server, over its pipes: the whole
// document and a range, each as one edit that gives the formatted text.
#include <gtest/gtest.h>

#include <string>

#include "lsp/lsp_client.h"
#include "lsp/text.h"
#include "support/workdir.h"

namespace tavoc::test {
namespace {

using json = nlohmann::json;

// The document after the edits of a response (applied from the last).
std::string edited(const std::string& text, const json& edits) {
    std::string out = text;
    // Indexes the original text. Replacing from the last edit backwards leaves the offsets before
    // it valid, so this one index serves all the edits, given that the response lists them in
    // ascending order without overlap.
    lsp::LineIndex lines(text);
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        const json& r = (*it)["range"];
        auto at = [&](const json& p) {
            return lines.offset(lsp::Position{p["line"].get<int>(), p["character"].get<int>()});
        };
        size_t from = at(r["start"]), to = at(r["end"]);
        // The text here is Latin-1 while JSON carries UTF-8, so \xb5 arrives as two bytes and has
        // to become one again before the comparison.
        out.replace(from, to - from, lsp::utf8_to_latin1((*it)["newText"].get<std::string>()));
    }
    return out;
}

TEST(LspFormatting, DocumentAndRange) {
    WorkDir dir;
    const std::string text =
        "; cell\nplc_program:\n  IF(inp1_reg&1)\n  var1=1\n  endif\nEND\n\n\nrun:\n"
        "  cprintstr(\"5 \xb5s\")\n  axmove(1,0.5,100,2.0)\nend\n";
    const std::string uri = lsp::path_to_uri(dir.path() + "/prog.hll");
    LspClient c;
    const json init = initialize(c, dir.path());
    ASSERT_FALSE(init.is_null());
    EXPECT_EQ(init["capabilities"]["documentFormattingProvider"], true);
    EXPECT_EQ(init["capabilities"]["documentRangeFormattingProvider"], true);
    // The JSON library throws when it dumps a string that is not UTF-8, so the lone byte \xb5 must
    // be converted before it is sent.
    open_document(c, uri, lsp::latin1_to_utf8(text));

    auto whole = c.request(
        "textDocument/formatting",
        {{"textDocument", {{"uri", uri}}}, {"options", {{"tabSize", 8}, {"insertSpaces", false}}}});
    ASSERT_TRUE(whole.has_value());
    ASSERT_TRUE((*whole)["result"].is_array()) << whole->dump();
    EXPECT_EQ((*whole)["result"].size(), 1u);
    // Four spaces come out although the options ask for tabs of width 8. Keywords turn lower-case,
    // operators and commas get their spaces, and the two blank lines shrink to one.
    EXPECT_EQ(edited(text, (*whole)["result"]),
              "; cell\nplc_program:\n    if (inp1_reg & 1)\n        var1 = 1\n    endif\nend\n\n"
              "run:\n    cprintstr(\"5 \xb5s\")\n    axmove(1, 0.5, 100, 2.0)\nend\n");

    // Lines 9 and 10 only (the range ends at the start of line 11).
    auto part = c.request(
        "textDocument/rangeFormatting",
        {{"textDocument", {{"uri", uri}}},
         {"range",
          {{"start", {{"line", 9}, {"character", 0}}}, {"end", {{"line", 11}, {"character", 0}}}}},
         {"options", {{"tabSize", 4}, {"insertSpaces", true}}}});
    ASSERT_TRUE(part.has_value());
    // Line numbers count from 0, so 9 and 10 are the cprintstr and axmove lines. The rest, IF and
    // the double blank line included, must stay as it was.
    EXPECT_EQ(edited(text, (*part)["result"]),
              "; cell\nplc_program:\n  IF(inp1_reg&1)\n  var1=1\n  endif\nEND\n\n\nrun:\n"
              "    cprintstr(\"5 \xb5s\")\n    axmove(1, 0.5, 100, 2.0)\nend\n");
    // The shutdown request has to come before exit for the status to be 0.
    EXPECT_EQ(c.request("shutdown", nullptr).has_value(), true);
    c.notify("exit", nullptr);
    EXPECT_EQ(c.finish(), 0);
}

}  // namespace
}  // namespace tavoc::test
