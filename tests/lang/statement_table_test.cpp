// The statement table is the one description of the language: every
// keyword of the two tables and every dispatch entry has its row, and every
// row that produces a record has a layout. (That the user reference names
// every keyword is tools/reference_test.cpp's; that each layout matches what
// its handler writes, lang/record_decode_test.cpp's.)
#include <gtest/gtest.h>

#include <cstring>

#include "compile/statement_loop.h"
#include "lang/statements.h"
#include "lexer/keywords.h"

namespace tavoc::test {
namespace {

TEST(StatementTable, EveryKeywordAndDispatchEntryHasItsRow) {
    // The keyword index is built from the table: the same words, codes and tables.
    const std::vector<KeywordEntry>& index = all_keywords();
    ASSERT_EQ(index.size(), lang::keywords().size());
    for (size_t i = 0; i < index.size(); ++i) {
        EXPECT_STREQ(index[i].name, lang::keywords()[i].name);
        EXPECT_EQ(keyword_code(index[i].name, static_cast<int>(strlen(index[i].name))),
                  lang::keywords()[i].code);
    }
    // Every command word starts a statement (i_linear excepted: a word of
    // its own that no statement starts).
    for (const lang::Keyword& k : lang::keywords()) {
        if (k.table == lang::KeywordTable::command && k.code != KW_I_LINEAR) {
            EXPECT_NE(lang::statement(k.code), nullptr) << k.name;
        }
    }
    // A token code dispatches in a pass exactly when it has a statement row.
    for (int code = 0; code <= kMaxTokenCode; ++code) {
        const bool row = lang::statement(code) != nullptr;
        for (int pass : {1, 2})
            EXPECT_EQ(dispatch_entry(pass, code).handler != nullptr, row)
                << "token " << code << " pass " << pass;
    }
}

TEST(StatementTable, EveryRowThatWritesARecordHasALayout) {
    for (const lang::Statement& s : lang::statements()) {
        SCOPED_TRACE(s.spellings.empty() ? std::to_string(s.code) : s.spellings[0].name);
        ASSERT_NE(s.layout, nullptr);
        if (s.opcode == 0) {
            EXPECT_TRUE(s.layout->no_record);
        } else if (s.opcode < 0) {
            EXPECT_FALSE(lang::forms_of_statement(s.code).empty()) << "no TAVO_RECORD rows";
        } else {
            EXPECT_FALSE(s.layout->no_record);
            EXPECT_EQ(s.opcode == lang::kCommandOpcode, s.command > 0);
        }
    }
    for (const lang::RecordForm& f : lang::record_forms()) {
        SCOPED_TRACE(f.opcode * 1000 + f.command);
        ASSERT_NE(f.layout, nullptr);
        EXPECT_FALSE(f.layout->no_record);
        EXPECT_STRNE(f.layout->id, "forms");
        const lang::Layout& l = *f.layout;
        // A repeated group names the lead argument it is counted by.
        if (l.repeat != lang::Repeat::none && l.repeat != lang::Repeat::rest) {
            ASSERT_GE(l.repeat_by, 0);
            ASSERT_LT(static_cast<size_t>(l.repeat_by), l.lead.size());
        }
        // Opcode-5 records start with their command code.
        if (f.opcode == lang::kCommandOpcode) {
            EXPECT_EQ(l.lead.empty() ? lang::Quantity::number : l.lead[0].quantity,
                      lang::Quantity::command);
        }
        const uint16_t code = static_cast<uint16_t>(f.command);
        EXPECT_FALSE(
            lang::record_name(f.opcode, &code, f.opcode == lang::kCommandOpcode ? 1 : 0).empty());
    }
}

}  // namespace
}  // namespace tavoc::test
