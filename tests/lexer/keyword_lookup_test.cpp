// The keyword index: every word of both tables is found with its code and
// its table, whatever its case; words that differ from a keyword by one
// character, by a missing or an extra character, are not keywords. And the
// codes the tokenizer gives words: families, shared names and labels.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "compile/pass_context.h"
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

// Token codes of the language's words as the tokenizer returns them: the
// ends of every numbered family, names that share a code, and words that
// only look like keywords.

int code_of(const std::string& word) {
    TextInput in(word + "\n");
    return in.token();
}

TEST(KeywordCodes, FamiliesAndSharedNames) {
    const struct {
        const char* word;
        int code;
    } cases[] = {
        {"cpos1", 35},
        {"cpos4", 38},
        {"pos1", 39},
        {"pos4", 42},
        {"cvel1", 43},
        {"vel4", 50},
        {"err1", 51},
        {"err4", 54},
        {"index_pos1", 55},
        {"probe_pos4", 62},
        {"vect4_par1", 63},
        {"vect4_par4", 66},
        {"camcount1", 67},
        {"icubcount", 71},
        {"timer1", 72},
        {"timer4", 75},
        {"pslew1_flag", 76},
        {"pslew4_flag", 79},
        {"time_out_flag", 81},
        {"adc1", 82},
        {"adc6", 87},
        {"index_reg", 88},
        {"probe_reg", 91},
        {"inp1_reg", 92},
        {"inp8_reg", 99},
        {"offset_reg", 100},
        {"enchlt_reg", 104},
        {"var1", 105},
        {"VAR128", 232},
        {"Wait_Until_RTC", 31},
        {"linear", 234},
        {"linear_move_s", 234},
        {"i_linear", 235},
        {"i_linearmove", 235},
        {"i_linear_move", 237},
        {"kilim", 271},
        {"kilimit", 271},
        {"relmove", 312},
        {"rel_axmove_slave", 312},
        {"stop_all_m_program", 332},
        {"int_reg_clr", 348},
        {"table_v", 351},
        {"cinputkey", 375},
        {"input", 378},
        {"pi", 388},
        {"on", 337},
        {"dc", 336},
        {"parread", 249},
        {"clr_spl_table", 319},
        {"rel_axmove", 320},
        {"cam_point", 316},
        // Beyond the ends of a family there is no word.
        {"cpos5", TK_ERROR},
        {"adc7", TK_ERROR},
        {"inp9_reg", TK_ERROR},
        {"pslew5_flag", TK_ERROR},
        {"var129", TK_ERROR},
        {"timer0", TK_ERROR},
    };
    for (const auto& c : cases) EXPECT_EQ(code_of(c.word), c.code) << c.word;
}

TEST(KeywordCodes, LongWordsAreOnlyLabels) {
    std::string word(21, 'k');
    EXPECT_EQ(code_of(word), TK_ERROR);
    EXPECT_EQ(code_of(word + ":"), KW_LABEL_DEF);
    // A keyword followed by ':' is still the keyword.
    EXPECT_EQ(code_of("delay:"), KW_DELAY);
}

TEST(KeywordCodes, LabelReferencesUsePassOneLabels) {
    TextInput in("main\nmain\nmain:\ndelay\n");
    PassContext& ctx = in.ctx();
    strcpy(ctx.programs.labels[0].name, "main");
    ctx.programs.labels[0].address = 7;
    ctx.programs.labels[0].subroutine = true;
    strcpy(ctx.programs.labels[1].name, "delay");
    ctx.programs.label_count = 2;  // defined in this pass, not yet known from pass 1
    ctx.lex.label_reference_mode = true;
    EXPECT_EQ(in.token(), TK_ERROR);
    skip_line(ctx);
    // What pass 2 matches: the labels pass 1 found.
    ctx.lex.known_labels = ctx.programs.labels;
    ctx.lex.known_label_count = 2;
    EXPECT_EQ(in.token(), KW_LABEL_REF);
    EXPECT_EQ(ctx.lex.label_ref_address, 7);
    EXPECT_TRUE(ctx.lex.label_ref_subroutine);
    // In reference mode a word followed by ':' is no definition.
    EXPECT_EQ(in.token(), KW_LABEL_REF);
    EXPECT_EQ(ctx.lex.current_char, ':');
    skip_line(ctx);
    // The keyword tables are searched before the labels.
    EXPECT_EQ(in.token(), KW_DELAY);
}

}  // namespace
}  // namespace tavoc::test
