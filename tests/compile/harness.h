// Test support: drives the tokenizer and single handlers on a text without
// a full compiler run, and collects the diagnostics they report.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "compile/pass_context.h"
#include "compile/statement_loop.h"
#include "core/context.h"
#include "core/diagnostics.h"
#include "lexer/tokenizer.h"
#include "support/statement_run.h"

namespace tavoc::test {

class Harness {
  public:
    // pass 2 reports diagnostics, pass 1 is silent.
    explicit Harness(const std::string& text, int pass = 2) : pass_(pass) {
        ctx.log = tmpfile();
        ctx.output_enabled = pass == 2;
        ctx.instruction_counter = 1;
        input_ = tmpfile();
        fputs(text.c_str(), input_);
        rewind(input_);
        ctx.lex.input = input_;
        reset_reader(ctx);
        next_char(ctx);
    }
    ~Harness() {
        fclose(input_);
        if (ctx.log) fclose(ctx.log);
    }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Reads the keyword and runs its handler as the statement loop does.
    void statement() {
        ctx.cur = Instruction{};
        next_token(ctx);
        const DispatchEntry& e = dispatch_entry(pass_, ctx.lex.token_code);
        if (e.handler) e.handler(ctx, e.param);
    }

    // The words 1..arg_count of the current instruction.
    std::vector<int> words() const {
        return std::vector<int>(ctx.cur.args + 1, ctx.cur.args + 1 + ctx.cur.arg_count());
    }

    // Numbers of the errors reported so far, in order.
    std::vector<int> errors(bool warnings = false) const {
        std::string log = file_text(ctx.log);
        fseek(ctx.log, 0, SEEK_END);
        return reported(log, warnings);
    }

    PassContext ctx;

  private:
    int pass_;
    FILE* input_ = nullptr;
};

}  // namespace tavoc::test
