#include "lexer/tokenizer.h"

#include <cctype>
#include <cstring>

#include "driver/diagnostics.h"
#include "driver/origins.h"
#include "driver/output.h"
#include "driver/textio.h"
#include "lexer/keywords.h"
#include "lexer/numbers.h"

namespace tavoc {

namespace {

// A byte 127 inside a line is delivered under this value, so that only the
// real end of the input reads as the end mark; it is an ordinary "other"
// character (a stray DEL in a source then gets a diagnostic instead of
// silently cutting the program short).
constexpr int kStrayDel = 256 + 127;

struct ClassTables {
    CharClass word[256];
    CharClass hex[256];
    constexpr ClassTables() : word(), hex() {
        for (int c = 0; c < 256; ++c) {
            word[c] = CC_OTHER;
            hex[c] = CC_OTHER;
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '#' || c == '_')
                word[c] = CC_LETTER;
            if (c >= '0' && c <= '9') word[c] = CC_DIGIT;
            if (c == ';') word[c] = CC_COMMENT;
            if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))
                hex[c] = CC_HEX;
        }
        word[127] = CC_END;
        hex[127] = CC_END;
    }
};

constexpr ClassTables kClasses;

void set_single(CompileContext& ctx, int code) {
    ctx.lex.token_code = code;
    next_char(ctx);
}

bool is_word_char(int c) {
    CharClass cc = word_class(c);
    return cc == CC_LETTER || cc == CC_DIGIT;
}

void read_word(CompileContext& ctx) {
    Lexer& lx = ctx.lex;
    // The word is taken from the line a run at a time: its characters are
    // neither tabs nor the end mark, so each moves the column by one. A
    // word cut by the end of a line piece goes on in the next piece.
    while (is_word_char(lx.current_char)) {
        int start = lx.pos - 1;  // the current character's place in the line
        int end = lx.pos;
        while (end < lx.work_len && is_word_char(static_cast<unsigned char>(lx.line_text[end])))
            ++end;
        int n = end - start;
        if (n > kLinePiece - lx.token_len) n = kLinePiece - lx.token_len;
        memcpy(lx.token_text + lx.token_len, lx.line_text + start, static_cast<size_t>(n));
        lx.token_len += n;
        lx.token_text[lx.token_len] = '\0';
        lx.column += end - lx.pos;
        lx.pos = end;
        next_char(ctx);
    }
    // Words hold only ASCII letters, digits, '#' and '_' here.
    for (int i = 0; i <= lx.token_len; ++i) {
        char c = lx.token_text[i];
        lx.token_word[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (lookup_statement_word(ctx) || lookup_command_word(ctx) || lookup_label(ctx)) return;
    int saved = lx.column;
    lx.column -= lx.token_len;
    report_error_for_word(ctx, 16, lx.token_len);
    lx.column = saved;
    lx.token_code = TK_ERROR;
}

void read_string(CompileContext& ctx) {
    Lexer& lx = ctx.lex;
    next_char(ctx);  // past the opening quote
    while (lx.current_char != '"' && lx.current_char != '\n' && lx.current_char != kEndChar) {
        append_token_char(ctx, lx.current_char);
        next_char(ctx);
    }
    if (lx.current_char == '"') {
        lx.token_code = TK_STRING;
        next_char(ctx);
    } else {
        report_error(ctx, 1);
        lx.token_code = TK_ERROR;
    }
}

void read_minus(CompileContext& ctx) {
    Lexer& lx = ctx.lex;
    append_token_char(ctx, '-');
    next_char(ctx);
    int c = lx.current_char;
    if ((c >= '0' && c <= '9') || c == '.') {
        bool hex = read_number(ctx, false);
        if (lx.token_code == TK_ERROR) return;
        if (hex) {
            report_error(ctx, 39);
            lx.token_code = TK_ERROR;
            return;
        }
        lx.token_value = -lx.token_value;
        return;
    }
    if (c == ' ') {
        report_error(ctx, 12);
        lx.token_code = TK_ERROR;
        return;
    }
    lx.token_code = TK_MINUS;
}

}  // namespace

CharClass word_class(int c) {
    if (c < 0 || c > 255) return CC_OTHER;
    return kClasses.word[c];
}

CharClass hex_class(int c) {
    if (c < 0 || c > 255) return CC_OTHER;
    return kClasses.hex[c];
}

void append_token_char(CompileContext& ctx, int c) {
    Lexer& lx = ctx.lex;
    if (lx.token_len < kLinePiece) {
        lx.token_text[lx.token_len++] = static_cast<char>(c);
        lx.token_text[lx.token_len] = '\0';
    }
}

void reset_reader(CompileContext& ctx) {
    Lexer& lx = ctx.lex;
    lx.pos = 0;
    lx.work_len = 0;
    lx.at_eof = false;
    lx.column = 0;
    lx.current_char = ' ';
    lx.token_code = 0;
    lx.token_len = 0;
    lx.token_text[0] = '\0';
    lx.label_reference_mode = false;
    lx.origin = Origin{};
    lx.origin_line_start = true;
    if (ctx.origin_map) rewind(ctx.origin_map);
}

bool fetch_line(CompileContext& ctx) {
    Lexer& lx = ctx.lex;
    int len = 0;
    // At the end of the input the last line stays the one most recently
    // read: a diagnostic there still echoes it.
    const char first = lx.line_text[0];
    if (!read_line(lx.input, lx.line_text, kLinePiece, &len)) {
        lx.line_text[0] = first;
        return false;
    }
    lx.line_len = len;
    lx.line_has_nul = memchr(lx.line_text, '\0', static_cast<size_t>(len)) != nullptr;
    if (lx.line_has_nul) lx.line_echo = echo_text(std::string_view(lx.line_text, len));
    // Only pass 2 reports; reset_reader rewinds the map before it.
    if (lx.origin_line_start && ctx.output_enabled) lx.origin = read_origin(ctx.origin_map);
    lx.origin_line_start = len > 0 && lx.line_text[len - 1] == '\n';
    ++lx.source_line_number;
    // The listing of pass 1 is recreated empty before pass 2, so only pass 2
    // echoes its lines (formatting them is a good part of a pass).
    if (ctx.output_enabled)
        list_source_line(ctx, lx.source_line_number, ctx.listing_address, echo_line(lx));
    return true;
}

void next_char_general(CompileContext& ctx) {
    Lexer& lx = ctx.lex;
    if (lx.pos >= lx.work_len) {
        if (lx.at_eof || !fetch_line(ctx)) {
            lx.at_eof = true;
            lx.current_char = kEndChar;
            return;
        }
        lx.work_len = lx.line_len;
        lx.pos = 0;
        lx.column = 0;
    }
    int c = static_cast<unsigned char>(lx.line_text[lx.pos++]);
    if (c == '\t') {
        c = ' ';
        lx.column += 8 - (lx.column % 8);
    } else {
        ++lx.column;
    }
    if (c == kEndChar) c = kStrayDel;
    lx.current_char = c;
}

void skip_blanks(CompileContext& ctx) {
    Lexer& lx = ctx.lex;
    bool comment = false;
    while (true) {
        int c = lx.current_char;
        if (!comment) {
            // A run of blanks within the line moves one column each.
            if (c == ' ') {
                while (lx.pos < lx.work_len && lx.line_text[lx.pos] == ' ') {
                    ++lx.pos;
                    ++lx.column;
                }
            }
            if (c == ';') {
                comment = true;
            } else if (c != ' ' && c != '\n') {
                return;
            }
        } else {
            if (c == '\n') {
                comment = false;
            } else if (c == kEndChar) {
                return;
            }
        }
        next_char(ctx);
    }
}

void next_token(CompileContext& ctx) {
    Lexer& lx = ctx.lex;
    skip_blanks(ctx);
    lx.token_len = 0;
    lx.token_text[0] = '\0';
    lx.token_word[0] = '\0';
    lx.token_is_hex = false;
    int c = lx.current_char;
    switch (word_class(c)) {
        case CC_DIGIT:
            read_number(ctx, false);
            return;
        case CC_END:
            lx.token_code = TK_END;
            return;
        case CC_LETTER:
            read_word(ctx);
            return;
        default:
            break;
    }
    if (c == '-') {
        read_minus(ctx);
        return;
    }
    if (c == '.') {
        read_number(ctx, true);
        return;
    }
    if (c == '"') {
        read_string(ctx);
        return;
    }
    append_token_char(ctx, c);
    switch (c) {
        case '!':
            next_char(ctx);
            if (lx.current_char == '=') {
                append_token_char(ctx, '=');
                set_single(ctx, TK_NOT_EQUAL);
            } else {
                report_error(ctx, 16);
                lx.token_code = TK_ERROR;
            }
            return;
        case '&':
            set_single(ctx, TK_AMPERSAND);
            return;
        case '(':
            set_single(ctx, TK_LPAREN);
            return;
        case ')':
            set_single(ctx, TK_RPAREN);
            return;
        case '+':
            set_single(ctx, TK_PLUS);
            return;
        case ',':
            set_single(ctx, TK_COMMA);
            return;
        case '/':
            set_single(ctx, TK_SLASH);
            return;
        case '|':
            set_single(ctx, TK_BAR);
            return;
        case '~':
            set_single(ctx, TK_TILDE);
            return;
        case '<':
            next_char(ctx);
            if (lx.current_char == '=') {
                append_token_char(ctx, '=');
                set_single(ctx, TK_LESS_EQ);
            } else {
                lx.token_code = TK_LESS;
            }
            return;
        case '=':
            next_char(ctx);
            if (lx.current_char == '=') {
                append_token_char(ctx, '=');
                set_single(ctx, TK_EQUAL);
            } else if (lx.current_char == '>') {
                append_token_char(ctx, '>');
                set_single(ctx, TK_GREATER_EQ);
            } else if (lx.current_char == '<') {
                append_token_char(ctx, '<');
                set_single(ctx, TK_LESS_EQ);
            } else {
                lx.token_code = TK_ASSIGN;
            }
            return;
        case '>':
            next_char(ctx);
            if (lx.current_char == '=') {
                append_token_char(ctx, '=');
                set_single(ctx, TK_GREATER_EQ);
            } else {
                lx.token_code = TK_GREATER;
            }
            return;
        default:
            report_error(ctx, 16);
            lx.token_code = TK_ERROR;
            next_char(ctx);
            return;
    }
}

void skip_line(CompileContext& ctx) {
    ctx.lex.work_len = 0;
    ctx.lex.pos = 0;
    next_char(ctx);
}

}  // namespace tavoc
