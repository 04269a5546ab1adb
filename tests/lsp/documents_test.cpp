// Edits of an open document: the changes of one message applied in order.
#include "lsp/documents.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tavoc::lsp {
namespace {

// One edit at a time on the whole text: what the editor means by a list of
// changes.
std::string edit_one_by_one(std::string text, const std::vector<TextChange>& changes) {
    for (const TextChange& c : changes) {
        if (!c.range) {
            text = c.text;
            continue;
        }
        LineIndex lines(text);
        size_t a = lines.offset(c.range->start);
        size_t b = lines.offset(c.range->end);
        if (b < a) std::swap(a, b);
        text.replace(a, b - a, c.text);
    }
    return text;
}

Document open_document(const std::string& text) {
    Document doc;
    doc.text = text;
    doc.lines = LineIndex(text);
    return doc;
}

TEST(LspDocument, ChangesOfOneMessageApplyInOrder) {
    // Places past a line's end, beyond the last line, before the start and
    // backwards; line ends of both kinds and a lone "\r"; whole-text
    // replacements in between.
    std::mt19937 rng(20);
    const char* const kTexts[] = {"", "\n", "\r\n", "x\r", "ab", "a\nb\r\nc\rd\n", "\r\r\n\n"};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        std::string start = "plc_program:\r\n  var1 = 2\n\n  var2 = 3\r\nend";
        std::vector<TextChange> changes;
        int count = 1 + static_cast<int>(rng() % 40);
        for (int k = 0; k < count; ++k) {
            TextChange c;
            c.text = kTexts[rng() % std::size(kTexts)];
            if (rng() % 25 != 0) {
                auto place = [&] {
                    return Position{static_cast<int>(rng() % 9) - 1,
                                    static_cast<int>(rng() % 16) - 2};
                };
                c.range = Range{place(), place()};
            }
            changes.push_back(c);
        }
        Document doc = open_document(start);
        doc.apply(changes);
        std::string expected = edit_one_by_one(start, changes);
        ASSERT_EQ(doc.text, expected);
        EXPECT_EQ(doc.lines.line_count(), LineIndex(expected).line_count());
    }
    // Thousands of insertions, each splitting what the one before left.
    std::vector<TextChange> inserts;
    for (int k = 0; k < 6000; ++k) {
        Position at{static_cast<int>(rng() % 30), static_cast<int>(rng() % 12)};
        inserts.push_back({Range{at, at}, kTexts[1 + rng() % (std::size(kTexts) - 1)]});
    }
    Document doc = open_document("a\nb\n");
    doc.apply(inserts);
    EXPECT_EQ(doc.text, edit_one_by_one("a\nb\n", inserts));
}

TEST(LspDocument, ManyChangesToALargeDocumentApplyInOrder) {
    // A replace-all of 1,000 places in a 5 MB document, as an editor sends
    // it in one message. Applied one after the other over the whole text it
    // took seconds; the server applies them in one pass (its speed is the
    // language-server benchmark's to measure, not a test's).
    std::string text = "plc_program:\n";
    const std::string line = "  var1 = var2 + 3\n";
    const int lines = 5'000'000 / static_cast<int>(line.size());
    for (int i = 0; i < lines; ++i) text += line;
    text += "end\n";
    std::vector<TextChange> changes;
    std::string expected = text;
    std::mt19937 rng(5);
    for (int k = 0; k < 1000; ++k) {
        int at = 1 + static_cast<int>(rng() % static_cast<unsigned>(lines));
        changes.push_back({Range{{at, 2}, {at, 6}}, "var3"});
        expected.replace(13 + static_cast<size_t>(at - 1) * line.size() + 2, 4, "var3");
    }
    Document doc = open_document(text);
    doc.apply(changes);
    EXPECT_TRUE(doc.text == expected);
}

}  // namespace
}  // namespace tavoc::lsp
