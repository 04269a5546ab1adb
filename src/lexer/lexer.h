// The tokenizer's state and the context the lexer works in.
#pragma once

#include <cstdio>

#include "core/context.h"
#include "lang/tokens.h"

namespace tavoc {

// Character that marks the end of the compile input.
inline constexpr int kEndChar = 127;

// Program label table, filled by pass 1 (program labels with their record
// addresses) and matched by the label rule of the tokenizer in pass 2.
inline constexpr int kMaxPrograms = 99;
inline constexpr int kMaxLabelLength = 21;

struct ProgramLabel {
    char name[kMaxLabelLength + 1] = {};
    int address = 0;
    bool subroutine = false;
};

// State of the character reader and tokenizer. The line being read, its
// number, origin and the column live in the compile context's SourceLine,
// where the diagnostics below the lexer see them.
struct Lexer {
    FILE* input = nullptr;  // the compile input being read (not owned)

    int pos = 0;       // next character of the working line
    int work_len = 0;  // length of the working line (0 = fetch a new one)
    bool at_eof = false;
    int current_char = ' ';

    int token_code = 0;
    char token_text[kLinePiece + 1] = {};
    int token_len = 0;
    char token_word[kLinePiece + 1] = {};
    double token_value = 0.0;
    bool token_is_hex = false;

    // The next line fetched starts a line of the prepared text (the last
    // piece ended with its line feed), so its origin is read from the map.
    bool origin_line_start = true;

    // Label-reference mode (program labels named by call, run_m_program...)
    // matches the labels that pass 1 found; in pass 1 there are none.
    const ProgramLabel* known_labels = nullptr;
    int known_label_count = 0;
    bool label_reference_mode = false;
    int label_ref_address = 0;
    bool label_ref_subroutine = false;
};

// The compile context with a tokenizer: what the lexer's functions work on.
struct LexContext : CompileContext {
    Lexer lex;
};

}  // namespace tavoc
