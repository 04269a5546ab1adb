/*
 * Turns the numbers in a compiled record back into readable keywords. On first use it walks the
 * pass-2 dispatch table, files tokens with a positive parameter under an opcode or a command code
 * depending on their handler, and adds hand-written lists for records the table does not identify.
 * The token lists are joined into two maps, which the lookups only read. record_name looks at the
 * record's words first and falls back on the general name of the opcode. A new handler has to be
 * put in the right group here, or its positive parameter is taken for a command code.
 */
#include "compile/record_names.h"

#include <map>
#include <vector>

#include "compile/handlers.h"
#include "compile/statement_loop.h"
#include "lexer/keywords.h"

namespace tavoc {

namespace {

// Handlers whose dispatch parameter is the opcode of their record.
bool param_is_opcode(Handler h) {
    static const Handler kOpcodeHandlers[] = {
        outp_stmt,        empty_paren_stmt,  nibble_stmt,        program_stmt_compile,
        cprint_stmt,      print_stmt,        cprintstr_stmt,     cprintstrxy_stmt,
        cprintvarxy_stmt, cprintcursor_stmt, cprintcommand_stmt, cprintchar_stmt,
        cinputkey_stmt,
    };
    for (Handler o : kOpcodeHandlers)
        if (h == o) return true;
    return false;
}

// Handlers whose parameter is neither an opcode nor a command code (an index
// or a flag), or which produce no record at all.
bool param_is_other(Handler h) {
    // Without this filter the assignment to the sixth variable, whose parameter is 5, would be
    // listed as command 5, and an end statement with parameter 1 as command 1.
    return h == compile_assignment || h == compile_table_store || h == end_stmt ||
           h == rejected_stmt;
}

// Records whose opcode the handler chooses itself: opcode -> token codes.
struct FixedOpcode {
    int opcode;
    // A 0 is filler for an unused second place and is skipped when the lists are built.
    int tokens[2];
};
// These statements have parameter 0 in the dispatch table, or a flag or table number, so the scan
// of that table passes them by.
const FixedOpcode kFixedOpcodes[] = {
    {16, {KW_IF, 0}},
    {17, {KW_IF, 0}},
    {18, {KW_ENDIF, 0}},
    {19, {KW_ELSE, 0}},
    {20, {KW_WHILE, 0}},
    {21, {KW_WEND, 0}},
    {25, {KW_DELAY, 0}},
    {26, {KW_INT_HOST, 0}},
    {29, {KW_END, KW_END_PROGRAM}},
    {30, {KW_CALL, 0}},
    {34, {KW_WAIT_UNTIL, 0}},
    {41, {348, 0}},  // int_reg_clr
    {53, {KW_TABLE_P, KW_TABLE_V}},
    {54, {KW_TABLE_P, KW_TABLE_V}},
};

// The output timing statement fixes its command code itself.
constexpr int kOutpTimeToken = 243;
constexpr int kOutpTimeCommand = 136;

// The assignment instructions, written as the formula they compute; a
// function token names the function applied to a variable.
struct AssignForm {
    int opcode;
    // Null means that the name is built from function instead, in the form "var = name(var)".
    const char* formula;
    int function;
};
const AssignForm kAssignForms[] = {
    {22, "var = const", 0},          {23, "var = -var + const", 0},  {24, "var = var + const", 0},
    {42, "var = var * const", 0},    {43, "var = var / const", 0},   {75, "var = const / var", 0},
    {44, "var = -state + const", 0}, {45, "var = state + const", 0}, {46, "var = state * const", 0},
    {47, "var = state / const", 0},  {61, "var = var + var", 0},     {62, "var = var * var", 0},
    {63, "var = var / var", 0},      {64, "var = state + var", 0},   {65, "var = state * var", 0},
    {66, "var = state / var", 0},    {98, "var = mask & var", 0},    {99, "var = mask | var", 0},
    {104, "var = mask ^ var", 0},    {100, "var = var & var", 0},    {101, "var = var | var", 0},
    {105, "var = var ^ var", 0},     {102, "var = ~var", 0},         {97, "var = register", 0},
    {52, "var = table element", 0},  {57, nullptr, KW_SIGN},         {58, nullptr, KW_FRAC},
    {59, nullptr, KW_ABS},           {60, nullptr, KW_INT},          {76, nullptr, KW_SQRT},
    {77, nullptr, KW_SIN},           {78, nullptr, KW_COS},          {79, nullptr, KW_TAN},
    {80, nullptr, KW_ARCTAN},
};

// Every keyword spelling of the given token codes, joined with "/".
std::string join_keywords(const std::vector<int>& tokens) {
    std::string out;
    // Spellings already written, compared as text, so that a word shared by two tokens appears
    // once.
    std::vector<const char*> seen;
    for (int token : tokens) {
        for (const KeywordEntry& k : all_keywords()) {
            if (k.code != token) continue;
            bool dup = false;
            for (const char* s : seen) dup = dup || std::string(s) == k.name;
            if (dup) continue;
            seen.push_back(k.name);
            if (!out.empty()) out += '/';
            out += k.name;
        }
    }
    return out;
}

struct Names {
    std::map<int, std::string> commands;
    std::map<int, std::string> opcodes;

    Names() {
        std::map<int, std::vector<int>> command_tokens;
        std::map<int, std::vector<int>> opcode_tokens;
        for (int token = 0; token <= kMaxTokenCode; ++token) {
            // Pass 2 is the one to scan: in pass 1 ret and the program statements have handlers
            // with parameter 0, which would hide their opcodes.
            const DispatchEntry& e = dispatch_entry(2, token);
            if (e.handler == nullptr || e.param <= 0 || param_is_other(e.handler)) continue;
            if (param_is_opcode(e.handler))
                opcode_tokens[e.param].push_back(token);
            else
                command_tokens[e.param].push_back(token);
        }
        command_tokens[kOutpTimeCommand].push_back(kOutpTimeToken);
        for (const FixedOpcode& f : kFixedOpcodes)
            for (int token : f.tokens)
                if (token != 0) opcode_tokens[f.opcode].push_back(token);
        // Tokens 301 and 309 both carry command code 167, so that entry joins the spellings of
        // both.
        for (auto& [code, tokens] : command_tokens) commands[code] = join_keywords(tokens);
        for (auto& [code, tokens] : opcode_tokens) opcodes[code] = join_keywords(tokens);
        for (const AssignForm& a : kAssignForms)
            opcodes[a.opcode] =
                a.formula ? a.formula : std::string("var = ") + keyword_name(a.function) + "(var)";
        opcodes[kStartOpcode] = std::string(keyword_name(KW_PLC_PROGRAM)) + " address";
    }
};

const Names& names() {
    // Built at the first lookup and constant from then on; C++ makes the initialisation of a local
    // static thread-safe.
    static const Names n;
    return n;
}

std::string lookup(const std::map<int, std::string>& m, int key) {
    // An unknown code must give an empty string and add no entry, so find is used and not the
    // index operator.
    auto it = m.find(key);
    return it == m.end() ? std::string() : it->second;
}

}  // namespace

std::string command_name(int command_code) {
    return lookup(names().commands, command_code);
}

std::string opcode_name(int opcode) {
    return lookup(names().opcodes, opcode);
}

std::string record_name(int opcode, const uint16_t* words, int count) {
    if (opcode == kCommandOpcode) return count >= 1 ? command_name(words[0]) : std::string();
    // Table stores name their table in word 1, table loads in word 3.
    int table_word = opcode == 53 || opcode == 54 ? 0 : opcode == 52 ? 2 : -1;
    // A record too short to hold the table number, or a number above 1, falls through to the
    // general name. The number is added to KW_TABLE_P, so the two table tokens must have
    // consecutive codes.
    if (table_word >= 0 && count > table_word && words[table_word] <= 1) {
        const char* table = keyword_name(KW_TABLE_P + words[table_word]);
        return opcode == 52 ? std::string("var = ") + table + "(index)"
                            : std::string(table) + "(index) = " + (opcode == 53 ? "const" : "var");
    }
    return opcode_name(opcode);
}

}  // namespace tavoc
