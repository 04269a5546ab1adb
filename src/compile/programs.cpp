// Programs, program labels, call, ret, run/stop program and the PLC program.
//
// Pass 1 collects every program label with its record address (and whether
// its program contains ret); pass 2 checks the program structure and turns
// label references into addresses from the pass-1 table, so a program can
// be referenced before its definition.
#include <cstring>

#include "compile/args.h"
#include "compile/handlers.h"
#include "compile/statement_loop.h"
#include "core/diagnostics.h"
#include "lexer/keywords.h"
#include "lexer/token_diagnostics.h"
#include "lexer/tokenizer.h"

namespace tavoc {

namespace {

// Placeholder opcode of the pass-1 handlers that only count their record.
constexpr int kCounted = 11;

const char kPlcName[] = "plc_program";

bool program_open(const ProgramState& p) {
    return p.label_count == p.end_count + 1;
}

// Pass 1: appends a label to the table (the caller has checked the room).
void collect(PassContext& ctx, const char* name) {
    ProgramState& p = ctx.programs;
    ProgramLabel& l = p.labels[p.label_count++];
    snprintf(l.name, sizeof l.name, "%s", name);
    l.address = ctx.instruction_counter;
    l.subroutine = false;
}

// Pass 2: the duplicate and structure checks, then the name is recorded.
bool define(PassContext& ctx, const char* name) {
    ProgramState& p = ctx.programs;
    for (int i = 0; i < p.label_count; ++i) {
        if (strcmp(p.pass2_names[i], name) == 0) {
            fail_here(ctx, 52);
            return false;
        }
    }
    if (p.label_count != p.end_count) {
        fail_here(ctx, 55);
        return false;
    }
    snprintf(p.pass2_names[p.label_count], sizeof p.pass2_names[0], "%s", name);
    ++p.label_count;
    note_label(ctx, name);
    return true;
}

// The checks both passes make on "name:"; false after an error.
bool check_label(PassContext& ctx) {
    if (ctx.programs.label_count >= kMaxPrograms) {
        fail_here(ctx, 49);
        return false;
    }
    if (strlen(ctx.lex.token_word) > static_cast<size_t>(kMaxLabelLength)) {
        fail_here(ctx, 48);
        return false;
    }
    return true;
}

// "plc_program" must be followed by ":" directly, which is consumed.
bool check_plc_label(PassContext& ctx) {
    if (ctx.programs.label_count >= kMaxPrograms) {
        fail_here(ctx, 49);
        return false;
    }
    if (ctx.lex.current_char != ':') {
        fail_here(ctx, 54);
        return false;
    }
    next_char(ctx);
    return true;
}

// Reads one token in label-reference mode.
void next_label_token(PassContext& ctx) {
    ctx.lex.label_reference_mode = true;
    next_token(ctx);
    ctx.lex.label_reference_mode = false;
}

// Reads a label reference; error 53 at the token when it is none.
bool read_label(PassContext& ctx) {
    next_label_token(ctx);
    if (ctx.lex.token_code != KW_LABEL_REF) {
        error_at_token(ctx, 53);
        return false;
    }
    return true;
}

// Pass 1 of statements that name labels: "(" then up to `limit` tokens,
// the first a label reference, up to and including ")". Labels are unknown
// in pass 1, so only the record is counted.
constexpr int kCallTokens = 3;     // label ")"
constexpr int kProgramTokens = 5;  // label "," label ")"

void count_label_statement(PassContext& ctx, int limit) {
    if (!expect_open_paren(ctx)) return;
    int labels = 1;
    for (int i = 0; i < limit; ++i) {
        if (i == 0)
            next_label_token(ctx);
        else
            next_token(ctx);
        if (ctx.lex.token_code == TK_RPAREN) break;
        if (ctx.lex.token_code == TK_COMMA) ++labels;
    }
    ctx.cur.hllcode = kCounted;
    // The words its record will have (the address; or the label count and
    // the addresses), for the listing entries that pass 1 counts ahead of
    // pass 2 (compile/pass_ranges.h).
    ctx.cur.set_arg_count(limit == kCallTokens ? 1 : 1 + labels);
}

}  // namespace

void label_collect(PassContext& ctx, int) {
    if (check_label(ctx)) collect(ctx, ctx.lex.token_word);
}

void label_define(PassContext& ctx, int) {
    if (check_label(ctx)) define(ctx, ctx.lex.token_word);
}

void plc_label_collect(PassContext& ctx, int) {
    if (!check_plc_label(ctx)) return;
    collect(ctx, kPlcName);
    ctx.programs.plc_address = ctx.instruction_counter;
    // Followed in pass 1 as well: the range boundaries it notes carry it.
    ctx.in_plc_program = true;
}

void plc_label_define(PassContext& ctx, int) {
    if (!check_plc_label(ctx)) return;
    if (!define(ctx, kPlcName)) return;
    ctx.programs.plc_address = ctx.instruction_counter;
    ctx.in_plc_program = true;
}

void end_stmt(PassContext& ctx, int clears_plc) {
    ProgramState& p = ctx.programs;
    if (program_open(p)) {
        ctx.cur.hllcode = 29;
        ctx.cur.set_arg_count(0);
        ++p.end_count;
        note_end(ctx);
    } else {
        fail_here(ctx, 51);
    }
    if (clears_plc) ctx.in_plc_program = false;
}

void call_count(PassContext& ctx, int) {
    count_label_statement(ctx, kCallTokens);
}

void call_compile(PassContext& ctx, int) {
    if (!expect_open_paren(ctx)) return;
    if (!read_label(ctx)) return;
    if (!ctx.lex.label_ref_subroutine) {
        error_at_token(ctx, 67);
        return;
    }
    int address = ctx.lex.label_ref_address;
    if (!expect_close_paren(ctx)) return;
    ctx.cur.hllcode = 30;
    ctx.cur.set(1, address);
    ctx.cur.set_arg_count(1);
}

void ret_collect(PassContext& ctx, int) {
    if (!expect_open_paren(ctx) || !expect_close_paren(ctx)) return;
    ProgramState& p = ctx.programs;
    if (program_open(p) && p.end_count < kMaxPrograms) p.labels[p.end_count].subroutine = true;
    ctx.cur.hllcode = 31;
    ctx.cur.set_arg_count(0);
}

void empty_paren_stmt(PassContext& ctx, int opcode) {
    if (!expect_open_paren(ctx) || !expect_close_paren(ctx)) return;
    ctx.cur.hllcode = opcode;
    ctx.cur.set_arg_count(0);
}

void program_stmt_count(PassContext& ctx, int) {
    count_label_statement(ctx, kProgramTokens);
}

void program_stmt_compile(PassContext& ctx, int opcode) {
    Lexer& lx = ctx.lex;
    if (!expect_open_paren(ctx)) return;
    if (!read_label(ctx)) return;
    if (opcode == 28 && lx.label_ref_subroutine) {
        error_at_token(ctx, 66);
        return;
    }
    int first = lx.label_ref_address;
    int labels = 1;
    int second = 0;
    next_token(ctx);
    if (lx.token_code == TK_COMMA) {
        if (!read_label(ctx)) return;
        second = lx.label_ref_address;
        if (!expect_close_paren(ctx)) return;
        labels = 2;
    } else if (lx.token_code != TK_RPAREN) {
        error_at_token(ctx, 11);
        return;
    }
    Instruction& ins = ctx.cur;
    ins.hllcode = opcode;
    ins.set(1, labels);
    ins.set_arg_count(labels + 1);
    if (labels == 1) {
        ins.set(2, first);
        return;
    }
    if (first == second) warning_at_token(ctx, 0);
    ins.set(2, first < second ? first : second);
    ins.set(3, first < second ? second : first);
}

}  // namespace tavoc
