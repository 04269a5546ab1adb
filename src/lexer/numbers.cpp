#include "lexer/numbers.h"

#include <cmath>
#include <cstdio>

#include "driver/diagnostics.h"
#include "lexer/tokenizer.h"

namespace tavoc {

namespace {

constexpr int kMaxDigits = 20;

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

int hex_value(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

void fail(CompileContext& ctx, int error) {
    report_error(ctx, error);
    ctx.lex.token_code = TK_ERROR;
}

}  // namespace

bool read_number(CompileContext& ctx, bool starts_with_fraction) {
    Lexer& lx = ctx.lex;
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
            while (is_digit(lx.current_char)) {
                append_token_char(ctx, lx.current_char);
                accumulate(mantissa, 10, lx.current_char - '0');
                next_char(ctx);
            }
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
            while (is_digit(lx.current_char)) {
                append_token_char(ctx, lx.current_char);
                accumulate(mantissa, 10, lx.current_char - '0');
                next_char(ctx);
            }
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
            while (is_digit(lx.current_char)) {
                append_token_char(ctx, lx.current_char);
                accumulate(exponent, 10, lx.current_char - '0');
                next_char(ctx);
            }
        } else if (lx.current_char != '-') {
            fail(ctx, 5);
            return false;
        }
        if (negative_exponent) exponent = -exponent;
    }
    // |exponent| is below 1e20 here, so the conversion cannot overflow.
    long long e = static_cast<long long>(exponent);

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
        if (e - f_count != 0) result = mantissa * pow(10.0, static_cast<double>(e - f_count));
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

double convert_value(CompileContext& ctx, int type) {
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

void format_user_value(CompileContext& ctx, char* buf, int size, const char* fmt, double x,
                       int type) {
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
