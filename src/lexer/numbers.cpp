#include "lexer/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/diagnostics.h"
#include "lexer/token_diagnostics.h"
#include "lexer/tokenizer.h"

namespace tavoc {

namespace {

constexpr int kMaxDigits = 20;
// Integers of up to 15 digits are below 2^53, where a double holds every
// integer exactly.
constexpr int kExactDigits = 15;

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

int hex_value(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

void fail(LexContext& ctx, int error) {
    report_error(ctx, error);
    ctx.lex.token_code = TK_ERROR;
}

// Appends the n characters of the line from `start` to token_text (n
// within what token_text holds).
void copy_run(LexContext& ctx, int start, int n) {
    Lexer& lx = ctx.lex;
    char* text = lx.token_text + lx.token_len;
    if (n <= 16 && lx.token_len + 16 <= static_cast<int>(sizeof lx.token_text) &&
        start + 16 <= static_cast<int>(sizeof ctx.line.text))
        memcpy(text, ctx.line.text + start, 16);  // the usual short run, copied whole
    else
        memcpy(text, ctx.line.text + start, static_cast<size_t>(n));
    lx.token_len += n;
    lx.token_text[lx.token_len] = '\0';
}

// Reads the decimal digits from current_char on into `into`: each is
// appended to token_text and counted, and accumulated while the count
// allows. Numbers are most of a program's tokens, so the digits are taken
// from the line a run at a time (they are neither tabs nor the end mark, so
// each moves the column by one); a run cut by the end of a line piece goes
// on in the next piece.
void read_digits(LexContext& ctx, double& into, int& digits) {
    Lexer& lx = ctx.lex;
    while (is_digit(lx.current_char)) {
        int start = lx.pos - 1;  // the current character's place in the line
        if (start < 0 || start >= lx.work_len || ctx.line.text[start] != lx.current_char) {
            // Not taken from the working line (a reader set up by hand).
            append_token_char(ctx, lx.current_char);
            if (++digits <= kMaxDigits) into = into * 10 + (lx.current_char - '0');
            next_char(ctx);
            continue;
        }
        const char* line = ctx.line.text;
        int end = lx.pos;
        while (end < lx.work_len && is_digit(line[end])) ++end;
        if (digits + (end - start) <= kExactDigits) {
            // Every step of the accumulation is exact in a double here, so
            // it is done on integers (the value is the same).
            uint64_t v = static_cast<uint64_t>(into);
            for (int i = start; i < end; ++i) v = v * 10 + static_cast<unsigned>(line[i] - '0');
            into = static_cast<double>(v);
            digits += end - start;
        } else {
            for (int i = start; i < end; ++i)
                if (++digits <= kMaxDigits) into = into * 10 + (line[i] - '0');
        }
        int n = end - start;
        if (n > kLinePiece - lx.token_len) n = kLinePiece - lx.token_len;
        copy_run(ctx, start, n);
        ctx.line.column += end - lx.pos;
        lx.pos = end;
        next_char(ctx);
    }
}

// 10 to the power k. The scale of a literal is an integer within a few
// dozen of 0, so the powers are taken once from pow itself (the values stay
// exactly what pow gives) rather than on every number.
double power_of_ten(long long k) {
    constexpr int kMost = 64;
    static const auto table = [] {
        struct Powers {
            double p[2 * kMost + 1];
        } t{};
        for (int i = -kMost; i <= kMost; ++i) t.p[i + kMost] = pow(10.0, static_cast<double>(i));
        return t;
    }();
    if (k < -kMost || k > kMost) return pow(10.0, static_cast<double>(k));
    return table.p[k + kMost];
}

// The ordinary number, read in one go: decimal digits with or without a
// fraction, within the working line and up to 15 digits, with no exponent,
// no hexadecimal part and a value within range. Anything else (and every
// error) is left to the general reader below, which gives the same value
// for these. True when the number was read.
bool read_plain_decimal(LexContext& ctx) {
    Lexer& lx = ctx.lex;
    const char* line = ctx.line.text;
    const int len = lx.work_len;
    const int start = lx.pos - 1;
    if (start < 0 || start >= len || line[start] != lx.current_char) return false;
    int i = start;
    while (i < len && is_digit(line[i])) ++i;
    const int int_end = i;
    int end = i;
    int fraction = 0;
    if (i < len && line[i] == '.') {
        if (i + 1 >= len || !is_digit(line[i + 1])) return false;
        end = i + 1;
        while (end < len && is_digit(line[end])) ++end;
        fraction = end - (i + 1);
    }
    // A number that meets the end of a piece may go on in the next one.
    if (end >= len) return false;
    const char next = line[end];
    if (next == 'e' || next == 'E') return false;
    if (fraction == 0 && (next == 'x' || next == 'X')) return false;
    const int whole = int_end - start;
    const int n = end - start;
    if (whole + fraction > kExactDigits || lx.token_len + n > kLinePiece) return false;
    // Below 2^53 every step of the digit-by-digit accumulation is exact, so
    // it is done on integers.
    uint64_t v = 0;
    for (int k = start; k < end; ++k)
        if (k != int_end) v = v * 10 + static_cast<unsigned>(line[k] - '0');
    double result = static_cast<double>(v);
    if (fraction != 0) result *= power_of_ten(-fraction);
    if (result > 2147483647.0) return false;
    copy_run(ctx, start, n);
    lx.token_value = result;
    lx.token_code = TK_NUMBER;
    lx.token_is_hex = false;
    ctx.line.column += end - lx.pos;
    lx.pos = end;
    next_char(ctx);
    return true;
}

}  // namespace

bool read_number(LexContext& ctx, bool starts_with_fraction) {
    Lexer& lx = ctx.lex;
    if (!starts_with_fraction && is_digit(lx.current_char) && read_plain_decimal(ctx)) return false;
    int digits = 0;
    double mantissa = 0.0;
    double exponent = 0.0;
    bool negative_exponent = false;
    bool hex = false;
    int d_count = 0;
    int f_count = 0;

    // A digit is counted always, accumulated while the count allows.
    auto accumulate = [&](double& into, int base, int value) {
        ++digits;
        if (digits <= kMaxDigits) into = into * base + value;
    };

    if (!starts_with_fraction) {
        if (is_digit(lx.current_char)) {
            read_digits(ctx, mantissa, digits);
        } else if (lx.current_char == '.') {
            mantissa = 0.0;
            ++digits;
            append_token_char(ctx, '0');
        }
        d_count = digits;
    }

    if (lx.current_char == '.') {
        next_char(ctx);
        append_token_char(ctx, '.');
        if (is_digit(lx.current_char)) {
            int before = digits;
            read_digits(ctx, mantissa, digits);
            f_count = digits - before;
        } else if (lx.current_char == '-') {
            // empty fraction; the '-' belongs to the next token
        } else if (lx.current_char == '.') {
            mantissa = 0.0;
            ++digits;
            append_token_char(ctx, '0');
        } else {
            fail(ctx, 6);
            return false;
        }
    } else if (lx.current_char == 'x' || lx.current_char == 'X') {
        hex = true;
        next_char(ctx);
        append_token_char(ctx, 'x');
        if (hex_class(lx.current_char) != CC_HEX) {
            fail(ctx, 5);
            return true;
        }
        while (hex_class(lx.current_char) == CC_HEX) {
            append_token_char(ctx, lx.current_char);
            accumulate(mantissa, 16, hex_value(lx.current_char));
            next_char(ctx);
        }
    }

    if (!hex && (lx.current_char == 'E' || lx.current_char == 'e')) {
        append_token_char(ctx, lx.current_char);
        next_char(ctx);
        if (lx.current_char == '+' || lx.current_char == '-') {
            negative_exponent = lx.current_char == '-';
            append_token_char(ctx, lx.current_char);
            next_char(ctx);
        }
        if (is_digit(lx.current_char)) {
            read_digits(ctx, exponent, digits);
        } else if (lx.current_char != '-') {
            fail(ctx, 5);
            return false;
        }
        if (negative_exponent) exponent = -exponent;
    }
    // Up to 20 digits may make the exponent (|exponent| < 1e20), more than a
    // long long holds; any exponent beyond ±1e18 is out of range all the
    // same, so it is clamped before the conversion.
    long long e = static_cast<long long>(std::clamp(exponent, -1e18, 1e18));

    if (digits > kMaxDigits) {
        fail(ctx, 8);
        return hex;
    }
    double result = mantissa;
    if (!hex) {
        long long scale = d_count + e - f_count;
        if (scale < -37 || scale > 37) {
            fail(ctx, 7);
            return false;
        }
        if (e - f_count != 0) result = mantissa * power_of_ten(e - f_count);
    } else if (result >= 2147483648.0 && result <= 4294967295.0) {
        result -= 4294967296.0;
    }
    if (result < -2147483647.0 || result > 2147483647.0) {
        fail(ctx, 9);
        return hex;
    }
    lx.token_value = result;
    lx.token_code = TK_NUMBER;
    lx.token_is_hex = hex;
    return hex;
}

double convert_value(LexContext& ctx, int type) {
    double v = ctx.lex.token_value;
    double t = ctx.time_factor;
    double p = ctx.position_factor;
    double r = 0.0;
    double lo = 0.0, hi = 0.0;
    bool checked = true;
    switch (type) {
        case VT_ACCELERATION:
            r = v * p / (t * t);
            lo = -65536;
            hi = 65536;
            break;
        case VT_POSITION29:
            r = v * p;
            lo = -536870911;
            hi = 536870911;
            break;
        case VT_TIME15:
            r = v * t;
            lo = 0;
            hi = 32768;
            break;
        case VT_TIME29:
            r = v * t;
            lo = 0;
            hi = 536870911.75;
            break;
        case VT_TIME16:
            r = v * t;
            lo = 0;
            hi = 65536;
            break;
        case VT_PLAIN:
            r = v;
            checked = false;
            break;
        case VT_SIGNED16:
            r = v;
            lo = -32768;
            hi = 32767;
            break;
        case VT_WORD16:
            r = v;
            lo = -32768;
            hi = 65535;
            break;
        case VT_VOLTAGE:
            if (v > 9.9997) {
                r = 66000;
            } else if (v < -10) {
                r = -1;
            } else {
                r = v * 32768 * 0.1;
                if (v < 0) r += 65536;
            }
            lo = 0;
            hi = 65535;
            break;
        case VT_POSITION32:
            r = v * p;
            lo = -2147483647.0;
            hi = 2147483647.0;
            break;
        case VT_VELOCITY:
            r = v * p / t;
            lo = -16777216;
            hi = 16777216;
            break;
        default:
            log_printf(ctx, "ERROR: TAVO Compiler Error 1!\n");
            ctx.lex.token_code = TK_ERROR;
            return 0.0;
    }
    if (checked && !(r >= lo && r <= hi)) {
        report_error(ctx, 9);
        ctx.lex.token_code = TK_ERROR;
    }
    return r;
}

void format_user_value(LexContext& ctx, char* buf, int size, const char* fmt, double x, int type) {
    double t = ctx.time_factor;
    double p = ctx.position_factor;
    switch (type) {
        case VT_ACCELERATION:
            snprintf(buf, static_cast<size_t>(size), fmt, x * t * t / p, p / (t * t));
            break;
        case VT_TIME15:
        case VT_TIME29:
            snprintf(buf, static_cast<size_t>(size), fmt, x / t, t);
            break;
        case VT_VELOCITY:
            snprintf(buf, static_cast<size_t>(size), fmt, x * t / p, p / t);
            break;
        case VT_POSITION29:
        case VT_TIME16:
        case VT_PLAIN:
        case VT_POSITION32:
            break;
        default:
            log_printf(ctx, "TAVO Compiler Error 1!\n");
            break;
    }
}

}  // namespace tavoc
