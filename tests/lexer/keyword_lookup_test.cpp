// The keyword index: every word of both tables is found with its code and
// its table, whatever its case; words that differ from a keyword by one
// character, by a missing or an extra character, are not keywords.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "lexer/keywords.h"
#include "lexer/tokenizer.h"
#include "support/text_input.h"

namespace tavoc::test {
namespace {

// What the tokenizer's table look-ups give for a word: the code of the
// statement table, then of the command table (0: no match).
struct Lookups {
    int statement = 0;
    int command = 0;
};

Lookups look_up(const std::string& word) {
    TextInput in("");
    Lexer& lx = in.ctx().lex;
    lx.token_len = static_cast<int>(word.size());
    // Whatever an earlier, longer word left behind the NUL must not count.
    memset(lx.token_word, 'z', sizeof lx.token_word);
    memcpy(lx.token_word, word.c_str(), word.size() + 1);
    Lookups r;
    if (lookup_statement_word(in.ctx())) r.statement = lx.token_code;
    lx.token_code = 0;
    if (lookup_command_word(in.ctx())) r.command = lx.token_code;
    return r;
}

std::string upper(std::string w) {
    for (char& c : w)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return w;
}

TEST(KeywordLookup, FindsEveryKeywordInItsOwnTable) {
    const std::vector<KeywordEntry>& all = all_keywords();
    ASSERT_GT(all.size(), 300u);
    std::set<std::string> seen;
    int commands = 0;
    for (const KeywordEntry& k : all) {
        SCOPED_TRACE(k.name);
        EXPECT_TRUE(seen.insert(k.name).second) << "listed twice";
        // In exactly one of the two tables.
        Lookups r = look_up(k.name);
        EXPECT_NE(r.statement == k.code, r.command == k.code);
        EXPECT_EQ(r.statement + r.command, k.code);
        commands += r.command != 0;
        EXPECT_EQ(keyword_code(k.name, static_cast<int>(strlen(k.name))), k.code);
        // The source's case does not matter to the tokenizer.
        TextInput in(upper(k.name) + "\n");
        EXPECT_EQ(in.token(), k.code);
    }
    EXPECT_EQ(seen.size(), all.size());
    EXPECT_EQ(commands, 82);  // the controller commands and settings
    // The index keeps every keyword near its own slot.
    EXPECT_LE(keyword_longest_probe(), 4);
}

TEST(KeywordLookup, RejectsWordsOneCharacterAway) {
    std::set<std::string> names;
    for (const KeywordEntry& k : all_keywords()) names.insert(k.name);
    auto rejected = [&](const std::string& w) {
        if (w.empty() || names.count(w)) return;  // another keyword, or nothing
        SCOPED_TRACE(w);
        Lookups r = look_up(w);
        EXPECT_EQ(r.statement, 0);
        EXPECT_EQ(r.command, 0);
        EXPECT_EQ(keyword_code(w.c_str(), static_cast<int>(w.size())), 0);
    };
    for (const std::string& name : names) {
        rejected(name.substr(0, name.size() - 1));  // one character short
        rejected(name.substr(1));
        rejected(name + "1");  // one character more
        rejected(name + "_");
        rejected("x" + name);
        for (size_t i = 0; i < name.size(); ++i) {  // one character changed
            std::string w = name;
            w[i] = w[i] == 'q' ? 'r' : 'q';
            rejected(w);
        }
    }
    for (const char* w : {"var0", "var129", "var05", "var1280", "cpos0", "cpos5", "adc7",
                          "inp9_reg", "pslew5_flag", "a", "ab", "stop_all_m_program_"})
        rejected(w);
    // No keyword has more than 20 characters, nor does a prefix of one count.
    rejected("rel_axmove_slave_xyz");
    rejected(std::string(21, 'a'));
    rejected(std::string(255, 'v'));
    EXPECT_EQ(keyword_code("", 0), 0);
    EXPECT_EQ(keyword_code("var1", -1), 0);
}

}  // namespace
}  // namespace tavoc::test
