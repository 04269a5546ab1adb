#include "lexer/tokenizer.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/textio.h"
#include "core/diagnostics.h"
#include "core/origins.h"
#include "core/output.h"
#include "core/terminal.h"
#include "lexer/keywords.h"
#include "lexer/numbers.h"
#include "lexer/token_diagnostics.h"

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

// Tokens of one character that need no look-ahead, by character.
struct SingleTokens {
    uint8_t code[256];
    constexpr SingleTokens() : code() {
        const struct {
            unsigned char c;
            int code;
        } singles[] = {{'&', TK_AMPERSAND}, {'(', TK_LPAREN}, {')', TK_RPAREN}, {'+', TK_PLUS},
                       {',', TK_COMMA},     {'/', TK_SLASH},  {'|', TK_BAR},    {'~', TK_TILDE}};
        for (const auto& s : singles) code[s.c] = static_cast<uint8_t>(s.code);
    }
};

constexpr SingleTokens kSingleTokens;

void set_single(LexContext& ctx, int code) {
    ctx.lex.token_code = code;
    next_char(ctx);
}

// Letters, digits, '#' and '_', by byte.
struct WordChars {
    bool is[256];
    constexpr WordChars() : is() {
        for (int c = 0; c < 256; ++c)
            is[c] = kClasses.word[c] == CC_LETTER || kClasses.word[c] == CC_DIGIT;
    }
};

constexpr WordChars kWordChars;

bool is_word_char(int c) {
    return c >= 0 && c <= 255 && kWordChars.is[c];
}

uint64_t load8(const char* p) {
    uint64_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

void store8(char* p, uint64_t v) {
    memcpy(p, &v, sizeof v);
}

// The eight bytes with 'A'..'Z' turned into 'a'..'z' (bytes of 128 and
// above are left alone).
uint64_t lower8(uint64_t x) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    const uint64_t seven = x & (0x7F * kOnes);
    const uint64_t from_a = seven + (0x80 - 'A') * kOnes;      // bit 7: byte >= 'A'
    const uint64_t past_z = seven + (0x80 - 'Z' - 1) * kOnes;  // bit 7: byte > 'Z'
    const uint64_t upper = (from_a ^ past_z) & ~x & (0x80 * kOnes);
    return x | (upper >> 2);
}

// Copies a run of n word characters from the line to token_text and, lower
// case, to token_word. Most words fit in a few 8-byte chunks, taken whole
// (bytes past the run are overwritten by what follows or cut off by the
// terminating NUL).
void copy_word_run(LexContext& ctx, int start, int n) {
    Lexer& lx = ctx.lex;
    const char* from = ctx.line.text + start;
    char* text = lx.token_text + lx.token_len;
    char* word = lx.token_word + lx.token_len;
    const int whole = (n + 7) & ~7;
    if (start + whole <= static_cast<int>(sizeof ctx.line.text) &&
        lx.token_len + whole <= static_cast<int>(sizeof lx.token_text)) {
        for (int i = 0; i < whole; i += 8) {
            uint64_t chunk = load8(from + i);
            store8(text + i, chunk);
            store8(word + i, lower8(chunk));
        }
    } else {
        // Words hold only ASCII letters, digits, '#' and '_' here.
        for (int i = 0; i < n; ++i) {
            char c = from[i];
            text[i] = c;
            word[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    lx.token_len += n;
}

// Where the run of word characters from `from` ends, at `limit` at the
// latest. Sixteen characters at a time while the line holds them.
int word_end(const char* line, int from, int limit) {
    int end = from;
#if defined(__SSE2__)
    constexpr int kLine = static_cast<int>(sizeof(SourceLine::text));
    // A byte is in [lo, hi] when it is above lo - 1 and below hi + 1 (the
    // ranges lie below 128, where the signed comparison is the plain one).
    auto in = [](__m128i v, char lo, char hi) {
        return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(lo - 1))),
                             _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(hi + 1)), v));
    };
    while (end < limit && end + 16 <= kLine) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + end));
        const __m128i word = _mm_or_si128(
            _mm_or_si128(in(v, 'a', 'z'), in(v, 'A', 'Z')),
            _mm_or_si128(in(v, '0', '9'), _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('_')),
                                                       _mm_cmpeq_epi8(v, _mm_set1_epi8('#')))));
        const int other = ~_mm_movemask_epi8(word) & 0xFFFF;
        if (other != 0) {
            end += __builtin_ctz(static_cast<unsigned>(other));
            return end < limit ? end : limit;
        }
        end += 16;
    }
    if (end > limit) return limit;
#endif
    while (end < limit && kWordChars.is[static_cast<unsigned char>(line[end])]) ++end;
    return end;
}

// "did you mean 'axmove'?" for a word that is no keyword, with the nearest
// keywords; "" when none is near.
std::string did_you_mean(const char* word) {
    std::vector<std::string> near = nearest_keywords(word);
    if (near.empty()) return "";
    std::string text = "did you mean ";
    for (size_t i = 0; i < near.size(); ++i) {
        if (i > 0) text += i + 1 == near.size() ? " or " : ", ";
        text += "'" + near[i] + "'";
    }
    return text + "?";
}

void read_word(LexContext& ctx) {
    Lexer& lx = ctx.lex;
    // The word is taken from the line a run at a time: its characters are
    // neither tabs nor the end mark, so each moves the column by one. A
    // word cut by the end of a line piece goes on in the next piece.
    while (is_word_char(lx.current_char)) {
        int start = lx.pos - 1;  // the current character's place in the line
        if (start < 0 || start >= lx.work_len ||
            static_cast<unsigned char>(ctx.line.text[start]) != lx.current_char) {
            // Not taken from the working line (a reader set up by hand).
            if (lx.token_len < kLinePiece) {
                char c = static_cast<char>(lx.current_char);
                lx.token_text[lx.token_len] = c;
                lx.token_word[lx.token_len++] =
                    (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            }
            next_char(ctx);
            continue;
        }
        const int end = word_end(ctx.line.text, lx.pos, lx.work_len);
        int n = end - start;
        if (n > kLinePiece - lx.token_len) n = kLinePiece - lx.token_len;
        copy_word_run(ctx, start, n);
        ctx.line.column += end - lx.pos;
        lx.pos = end;
        next_char(ctx);
    }
    lx.token_text[lx.token_len] = '\0';
    // The NUL after the word, with the rest of its 8-byte chunk zeroed, in
    // one store of the whole chunk: the look-up reads the chunk right away,
    // and reads it fastest when it was written as a whole.
    const int last = lx.token_len & ~7;
    const int kept = lx.token_len - last;
    uint64_t tail = load8(lx.token_word + last);
    store8(lx.token_word + last, kept == 0 ? 0 : tail & ((uint64_t{1} << (8 * kept)) - 1));
    if (lookup_keyword(ctx) || lookup_label(ctx)) return;
    int saved = ctx.line.column;
    ctx.line.column -= lx.token_len;
    std::string hint;
    // (A label reference names a program, for which keywords are no help.)
    if (ctx.output_enabled && !lx.label_reference_mode && locating(ctx))
        hint = did_you_mean(lx.token_word);
    report_error_for_word(ctx, 16, lx.token_len, hint.empty() ? nullptr : hint.c_str());
    ctx.line.column = saved;
    lx.token_code = TK_ERROR;
}

void read_string(LexContext& ctx) {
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

void read_minus(LexContext& ctx) {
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

void reset_reader(LexContext& ctx) {
    Lexer& lx = ctx.lex;
    lx.pos = 0;
    lx.work_len = 0;
    lx.at_eof = false;
    ctx.line.column = 0;
    lx.current_char = ' ';
    lx.token_code = 0;
    lx.token_len = 0;
    lx.token_text[0] = '\0';
    lx.label_reference_mode = false;
    ctx.line.origin = Origin{};
    lx.origin_line_start = true;
    if (ctx.origin_map) rewind(ctx.origin_map);
}

#if defined(__GLIBC__)
// Copies the n bytes at p to buf up to the first line feed, carriage return
// or NUL byte among them and returns its place (n when there is none). buf
// may receive up to 15 bytes past that place, within the n bytes.
size_t copy_to_line_stop(const char* p, size_t n, char* buf) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i nul = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(buf + i), v);
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                                   _mm_cmpeq_epi8(v, nul));
        if (int m = _mm_movemask_epi8(hit)) return i + static_cast<size_t>(__builtin_ctz(m));
    }
#endif
    for (; i < n; ++i) {
        buf[i] = p[i];
        if (p[i] == '\n' || p[i] == '\r' || p[i] == '\0') return i;
    }
    return n;
}

// Both passes read every line: the ordinary one (a line end within the
// stream's buffer, no carriage return or NUL byte, at most a piece long) is
// copied straight out of the buffer as it is scanned. Anything else is left
// to read_line (which then writes buf anew). Returns the length, 0 when it
// left the line to read_line.
int read_plain_line(FILE* f, char* buf) {
    const char* p = f->_IO_read_ptr;
    const char* end = f->_IO_read_end;
    if (!p || p >= end) return 0;
    // kLinePiece characters and the line feed that ends them.
    size_t span = static_cast<size_t>(end - p);
    if (span > kLinePiece + 1) span = kLinePiece + 1;
    size_t k = copy_to_line_stop(p, span, buf);
    if (k == span || p[k] != '\n') return 0;
    buf[k + 1] = '\0';
    f->_IO_read_ptr = const_cast<char*>(p + k + 1);
    return static_cast<int>(k + 1);
}
#endif

bool fetch_line(LexContext& ctx) {
    Lexer& lx = ctx.lex;
    int len = 0;
#if defined(__GLIBC__)
    if (!lx.input || (len = read_plain_line(lx.input, ctx.line.text)) <= 0)
#endif
    {
        // At the end of the input the last line stays the one most recently
        // read: a diagnostic there still echoes it.
        const char first = ctx.line.text[0];
        if (!read_line(lx.input, ctx.line.text, kLinePiece, &len)) {
            ctx.line.text[0] = first;
            return false;
        }
    }
    ctx.line.length = len;
    // Only pass 2 reports; reset_reader rewinds the map before it.
    if (lx.origin_line_start && ctx.output_enabled) ctx.line.origin = read_origin(ctx.origin_map);
    lx.origin_line_start = len > 0 && ctx.line.text[len - 1] == '\n';
    ++ctx.line.number;
    // The listing of pass 1 is recreated empty before pass 2, so only pass 2
    // echoes its lines (formatting them is a good part of a pass); a fatal
    // stop in pass 1 writes them afterwards (list_lines_read). The line is
    // echoed as read, NUL bytes included: the compile pass reads past them.
    if (ctx.output_enabled)
        list_source_text(ctx, ctx.line.number, ctx.listing_address, ctx.line.text,
                         static_cast<size_t>(len));
    return true;
}

void list_lines_read(LexContext& ctx) {
    Lexer& lx = ctx.lex;
    if (!ctx.listing || !lx.input || ctx.line.number <= 0) return;
    if (fseek(lx.input, 0, SEEK_SET) != 0) return;
    begin_output_blocks(ctx);
    char line[kLinePiece + 2];
    for (int number = 1; number <= ctx.line.number; ++number) {
        int len = 0;
        if (!read_line(lx.input, line, kLinePiece, &len)) break;
        list_source_text(ctx, number, ctx.listing_address, line, static_cast<size_t>(len));
    }
    end_output_blocks(ctx);
}

void next_char_general(LexContext& ctx) {
    Lexer& lx = ctx.lex;
    if (lx.pos >= lx.work_len) {
        if (lx.at_eof || !fetch_line(ctx)) {
            lx.at_eof = true;
            lx.current_char = kEndChar;
            return;
        }
        lx.work_len = ctx.line.length;
        lx.pos = 0;
        ctx.line.column = 0;
    }
    int c = static_cast<unsigned char>(ctx.line.text[lx.pos++]);
    if (c == '\t') {
        c = ' ';
        ctx.line.column += 8 - (ctx.line.column % 8);
    } else {
        ++ctx.line.column;
    }
    if (c == kEndChar) c = kStrayDel;
    lx.current_char = c;
}

void skip_blanks(LexContext& ctx) {
    Lexer& lx = ctx.lex;
    while (true) {
        int c = lx.current_char;
        if (c == ' ') {
            // A run of blanks within the line moves one column each.
            const char* line = ctx.line.text;
            int p = lx.pos;
            while (p < lx.work_len && line[p] == ' ') ++p;
            ctx.line.column += p - lx.pos;
            lx.pos = p;
        } else if (c == ';') {
            // A comment runs to the end of its line (or of the input).
            do {
                next_char(ctx);
            } while (lx.current_char != '\n' && lx.current_char != kEndChar);
            if (lx.current_char == kEndChar) return;
        } else if (c != '\n') {
            return;
        }
        next_char(ctx);
    }
}

namespace {

// Every token but the single characters.
__attribute__((noinline)) void next_other_token(LexContext& ctx, int c) {
    Lexer& lx = ctx.lex;
    lx.token_len = 0;
    lx.token_text[0] = '\0';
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
            // About the character itself, which is the current one.
            report_error_for_word(ctx, 16, 1);
            lx.token_code = TK_ERROR;
            next_char(ctx);
            return;
    }
}

}  // namespace

void next_token(LexContext& ctx) {
    Lexer& lx = ctx.lex;
    int c = lx.current_char;
    if (c == ' ') {
        // The usual blank between two tokens of a line, passed here.
        const int p = lx.pos;
        const int d = p < lx.work_len ? static_cast<unsigned char>(ctx.line.text[p]) : ' ';
        if (d != ' ' && d != '\t' && d != '\n' && d != ';' && d != kEndChar) {
            lx.pos = p + 1;
            ++ctx.line.column;
            lx.current_char = c = d;
        } else {
            skip_blanks(ctx);
            c = lx.current_char;
        }
    } else if (c == '\n' || c == ';') {
        skip_blanks(ctx);
        c = lx.current_char;
    }
    lx.token_word[0] = '\0';
    lx.token_is_hex = false;
    if (c >= 0 && c <= 255 && kSingleTokens.code[c] != 0) {
        // The commonest tokens: one character each.
        lx.token_text[0] = static_cast<char>(c);
        lx.token_text[1] = '\0';
        lx.token_len = 1;
        set_single(ctx, kSingleTokens.code[c]);
        return;
    }
    next_other_token(ctx, c);
}

void skip_line(LexContext& ctx) {
    ctx.lex.work_len = 0;
    ctx.lex.pos = 0;
    next_char(ctx);
}

}  // namespace tavoc
