#include "lexer/tokenizer.h"

#include <gtest/gtest.h>

#include <vector>

#include "lexer/keywords.h"
#include "support/text_input.h"

namespace tavoc::test {
namespace {

std::vector<int> tokens(const std::string& text) {
    TextInput in(text);
    std::vector<int> out;
    for (int i = 0; i < 50; ++i) {
        int t = in.token();
        out.push_back(t);
        if (t == TK_END) break;
        if (t == TK_ERROR) skip_line(in.ctx());
    }
    return out;
}

TEST(Tokenizer, TokenSequences) {
    struct Case {
        const char* text;
        std::vector<int> codes;
    } cases[] = {
        {"x=1 ;speed\n", {TK_ERROR, TK_END}},  // x is no word of the language
        {"var1=1 ;speed\n", {105, TK_ASSIGN, TK_NUMBER, TK_END}},
        {"var1 ;comment without line end", {105, TK_END}},
        {"=> >= =< <= <> == != =\n",
         {TK_GREATER_EQ, TK_GREATER_EQ, TK_LESS_EQ, TK_LESS_EQ, TK_LESS, TK_GREATER, TK_EQUAL,
          TK_NOT_EQUAL, TK_ASSIGN, TK_END}},
        {"( ) , + / & | ~\n",
         {TK_LPAREN, TK_RPAREN, TK_COMMA, TK_PLUS, TK_SLASH, TK_AMPERSAND, TK_BAR, TK_TILDE,
          TK_END}},
        {"-var1 -5 -.5\n", {TK_MINUS, 105, TK_NUMBER, TK_NUMBER, TK_END}},
        {"- 5\n", {TK_ERROR, TK_END}},
        {"\"\" \"ab\"\n", {TK_STRING, TK_STRING, TK_END}},
        {"\"open\nvar1\n", {TK_ERROR, 105, TK_END}},
        {"!x\nvar2\n", {TK_ERROR, 106, TK_END}},
        {"IF If if VAR5\n", {KW_IF, KW_IF, KW_IF, 109, TK_END}},
        {"linear linearmove linear_move_s end end_program\n", {234, 234, 234, 333, 327, TK_END}},
        {"var0\nvar129\nmain:\n", {TK_ERROR, TK_ERROR, KW_LABEL_DEF, TK_END}},
        {"main :\n", {TK_ERROR, TK_END}},
        {"#define #include\n", {KW_DEFINE, KW_INCLUDE, TK_END}},
        {"*\n:\n[\n\xC3\n", {TK_ERROR, TK_ERROR, TK_ERROR, TK_ERROR, TK_END}},
        {"", {TK_END}},
        {"var1\n\x7Fvar2\nvar3", {105, TK_ERROR, 107, TK_END}},
    };
    for (const Case& c : cases) EXPECT_EQ(tokens(c.text), c.codes) << c.text;
}

TEST(Tokenizer, LabelTextKeepsTheColon) {
    TextInput in("Main_Loop: next");
    EXPECT_EQ(in.token(), KW_LABEL_DEF);
    EXPECT_STREQ(in.ctx().lex.token_text, "Main_Loop:");
    EXPECT_STREQ(in.ctx().lex.token_word, "main_loop");
}

TEST(Tokenizer, TabsAdvanceToMultiplesOfEight) {
    TextInput in("\tvar1\n  \tvar2\n");
    in.token();
    EXPECT_EQ(in.ctx().line.column, 9 + 4);  // var1 at column 9, column is one past it
    in.token();
    EXPECT_EQ(in.ctx().line.column, 9 + 4);  // tab read at column 3 moves to 8
}

TEST(Tokenizer, StatementsSpanLines) {
    EXPECT_EQ(tokens("delay\n(\n100\n)\n"),
              (std::vector<int>{KW_DELAY, TK_LPAREN, TK_NUMBER, TK_RPAREN, TK_END}));
}

TEST(Tokenizer, LongLinesArriveInPiecesOf255) {
    std::string line(254, ' ');
    line += "var1var2";  // the piece boundary falls inside the word
    TextInput in(line + "\n");
    // The word runs on across the piece boundary: "var1var2" is no keyword.
    EXPECT_EQ(in.token(), TK_ERROR);
    EXPECT_EQ(in.ctx().line.number, 2);
}

TEST(Tokenizer, OverlongWordsAndNumbersStayInBounds) {
    std::string word(300, 'a');
    EXPECT_EQ(tokens(word + "\n").front(), TK_ERROR);
    std::string digits(300, '7');
    EXPECT_EQ(tokens(digits + "\n").front(), TK_ERROR);
    std::string line(100000, 'x');
    EXPECT_EQ(tokens(line + "\nvar1\n").back(), TK_END);
}

TEST(Tokenizer, NulBytesAreInvalidCharacters) {
    EXPECT_EQ(tokens(std::string("var1\0var2\n", 10)), (std::vector<int>{105, TK_ERROR, TK_END}));
}

TEST(Tokenizer, ErrorsPrintTheLineAndCaret) {
    TextInput in("    *\n", true);
    in.token();
    EXPECT_EQ(in.listing(),
              "   1    0:     *\n              ^\n ***ERROR: Invalid identifier.\n\n");
    EXPECT_EQ(in.log(),
              "         *\n        ^\n ***ERROR: Invalid identifier.\n\n"
              "----------------------------------\n\n");
}

TEST(Tokenizer, CaretWrapsPastColumn70) {
    TextInput in(std::string(70, ' ') + "*\n", true);
    in.token();
    std::string log = in.log();
    // Listing width (71 + 9) % 80 = 0; the log width -6 left-justifies the blank.
    EXPECT_NE(in.listing().find("\n ^\n ***ERROR"), std::string::npos);
    EXPECT_NE(log.find("*\n      ^\n"), std::string::npos) << log;
}

TEST(Tokenizer, LinesReadAreListedAgainAsTheEchoWouldHaveListedThem) {
    using namespace std::string_literals;
    // Pieces of a long line, a NUL byte, a carriage return before the line
    // feed, a lone one, and a last line without a line feed; 60 lines in
    // all, so that a page header falls among them.
    std::string text = std::string(300, 'x') + "\n" + "var1\0var2\n"s + "var3\r\n" + "a\rb\n";
    for (int i = 0; i < 55; ++i) text += "delay(" + std::to_string(i) + ")\n";
    text += "end";
    // The echo as the reading pass writes it, and the listing of a pass
    // that read silently and lists afterwards, from the same state.
    TextInput echoing(text, true);
    TextInput silent(text, false);
    for (TextInput* in : {&echoing, &silent})
        while (fetch_line(in->ctx())) {
        }
    ASSERT_EQ(silent.ctx().line.number, 61);
    EXPECT_EQ(silent.listing(), "");
    list_lines_read(silent.ctx());
    EXPECT_EQ(silent.listing(), echoing.listing());
    EXPECT_NE(silent.listing().find("  49    0: delay(43)\n\f Page 2 \t  \t \n\n  50    0: "),
              std::string::npos);
    EXPECT_NE(silent.listing().find("   2    0: " + std::string(45, 'x') + "\n"),
              std::string::npos);
    EXPECT_NE(silent.listing().find("   3    0: var1\0var2\n   4    0: var3\n   5    0: a\rb\n"s),
              std::string::npos);

    // Only the lines read so far (the first on setting up), from wherever
    // the reader stands.
    TextInput part(text, false);
    for (int i = 0; i < 2; ++i) fetch_line(part.ctx());
    list_lines_read(part.ctx());
    EXPECT_EQ(part.listing(), "   1    0: " + std::string(255, 'x') + "   2    0: " +
                                  std::string(45, 'x') + "\n   3    0: var1\0var2\n"s);
}

}  // namespace
}  // namespace tavoc::test
