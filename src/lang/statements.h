// The language's own description, read from lang/statements.def: every
// keyword with its token code and table, every statement with its handlers'
// parameters, turbo refusal, the record it produces and its argument layout,
// and every record a download file can hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lang/layout.h"
#include "lang/tokens.h"

namespace tavoc::lang {

// Opcode of the controller command record; its word 1 is the command code.
inline constexpr int kCommandOpcode = 5;

// The two keyword tables: the statement table and the command table.
enum class KeywordTable : uint8_t { statement = 1, command = 2 };

struct Keyword {
    const char* name;
    int code;
    KeywordTable table;
};

struct Statement {
    int code = 0;            // token code (var1..var128: 105, the whole range)
    int last_code = 0;       // the last token code of the row (var128: 232)
    const char* kind = "";   // its family: "blocks", "motion", "settings"...
    const char* pass1 = "";  // handler names
    const char* pass2 = "";
    bool turbo_refused = false;
    int opcode = 0;   // 0: no record; -1: the records of forms()
    int command = 0;  // command code (opcode 5)
    const Layout* layout = nullptr;
    std::vector<Keyword> spellings;
};

// One kind of record: an opcode (and for opcode 5 a command code), the
// statement that produces it and its layout.
struct RecordForm {
    int statement = 0;  // token code of the statement row; 0: the initial record
    int opcode = 0;
    int command = 0;
    const char* name = nullptr;  // a name of its own (assignment formulas); null: the keywords
    const Layout* layout = nullptr;
};

// Every row of lang/statements.def that starts a statement, in file order.
const std::vector<Statement>& statements();
// The row of a statement's token code; null for a word that starts none.
const Statement* statement(int code);
// Every record form, the single-record statements' and the TAVO_RECORD rows.
const std::vector<RecordForm>& record_forms();
// The forms of the records with this opcode (and command code for opcode 5),
// in token-code order of their statements (several statements may share one).
std::vector<const RecordForm*> forms_of(int opcode, int command);
// The forms of a statement row whose opcode is -1.
std::vector<const RecordForm*> forms_of_statement(int code);

// Every keyword in the order of the two tables: the statement table's
// words, its numbered families, var1..var128, then the command table.
const std::vector<Keyword>& keywords();
// The first spelling of a token code ("" when none).
const char* keyword_name(int code);

// The keywords of the statements whose records carry this command code
// (opcode 5), joined with "/"; "" when no statement writes it.
std::string command_name(int command_code);
// The statement(s) whose records carry this opcode, keywords joined with "/"
// (the formula for the assignment forms); "" for an unknown opcode and for
// opcode 5, whose name depends on the command code.
std::string opcode_name(int opcode);
// The name of one record (`words` are words 1..count): for opcode 5 the
// command of word 1, for the table forms the table in their words.
std::string record_name(int opcode, const uint16_t* words, int count);

}  // namespace tavoc::lang
