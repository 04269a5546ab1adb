#include "compile/statement_loop.h"

#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "compile/handlers.h"
#include "core/diagnostics.h"
#include "core/output.h"
#include "core/stop.h"
#include "lexer/keywords.h"
#include "lexer/token_diagnostics.h"
#include "lexer/tokenizer.h"

namespace tavoc {

namespace {

struct DispatchTables {
    DispatchEntry pass[2][kMaxTokenCode + 1];

    void set(int code, Handler h1, int p1, Handler h2, int p2, bool turbo_refused) {
        pass[0][code] = {h1, p1, false};
        pass[1][code] = {h2, p2, turbo_refused};
    }

    // One entry per row of the statement table; the handler names are
    // resolved here and nowhere else.
    DispatchTables() {
#define TAVO_PARAM_P0(opcode, command) 0
#define TAVO_PARAM_P1(opcode, command) 1
#define TAVO_PARAM_OPCODE(opcode, command) (opcode)
#define TAVO_PARAM_COMMAND(opcode, command) (command)
#define TAVO_STATEMENT(code, kind, h1, p1, h2, p2, turbo, opcode, command, layout, ...)   \
    set(code, h1, TAVO_PARAM_##p1(opcode, command), h2, TAVO_PARAM_##p2(opcode, command), \
        (turbo) != 0);
#define TAVO_ASSIGNMENT(first, last, handler)        \
    for (int code = (first); code <= (last); ++code) \
        set(code, (handler), code - (first), (handler), code - (first), false);
#define TAVO_RECORD(...)
#define TAVO_WORD(...)
#define TAVO_FAMILY(...)
#include "lang/statements.def"
#undef TAVO_PARAM_P0
#undef TAVO_PARAM_P1
#undef TAVO_PARAM_OPCODE
#undef TAVO_PARAM_COMMAND
#undef TAVO_STATEMENT
#undef TAVO_ASSIGNMENT
#undef TAVO_RECORD
#undef TAVO_WORD
#undef TAVO_FAMILY
    }
};

const DispatchTables& dispatch_tables() {
    // Static storage is zeroed before the constructor runs, so entries it leaves out do not hold
    // stray pointers.
    static const DispatchTables t;
    return t;
}

// Shared answer for codes outside the table. Callers get a reference to an entry without a handler
// and have just one case to test.
const DispatchEntry kNoEntry{};

}  // namespace

const DispatchEntry& dispatch_entry(int pass, int token_code) {
    // kMaxTokenCode itself is a valid index, since the arrays have one element more.
    if (pass < 1 || pass > 2 || token_code < 0 || token_code > kMaxTokenCode) return kNoEntry;
    return dispatch_tables().pass[pass - 1][token_code];
}

bool plc_illegal_opcode(int opcode) {
    // 5 stands for the controller commands as a group, 25 is delay, 30 call, 31 ret and 35 the
    // initial record. The -1 ends the search and must stay last.
    static const int kIllegal[] = {5, 25, 27, 30, 31, 35, -1};
    for (int i = 0; kIllegal[i] != -1; ++i)
        if (kIllegal[i] == opcode) return true;
    return false;
}

namespace {

// Pass 2 formats the listing and the download file in blocks; they go out
// however the pass ends (a fatal stop unwinds through here).
struct OutputBlocks {
    PassContext& ctx;
    explicit OutputBlocks(PassContext& c) : ctx(c) { begin_output_blocks(ctx); }
    ~OutputBlocks() { end_output_blocks(ctx); }
    OutputBlocks(const OutputBlocks&) = delete;
    OutputBlocks& operator=(const OutputBlocks&) = delete;
};

// The loop starts every statement with an empty instruction (every word 0).
// It does so millions of times: plain stores, written out one by one, are
// much faster here than the string instruction a compiler picks for
// clearing 404 bytes (and would turn a loop of stores into).
#if defined(__SSE2__)
template <size_t... Chunk>
void clear_chunks(char* bytes, std::index_sequence<Chunk...>) {
    const __m128i zero = _mm_setzero_si128();
    (_mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 16 * Chunk), zero), ...);
}
#endif

void clear_instruction(Instruction& ins) {
    // Zeroing the raw bytes is only valid for such a type; giving Instruction a string member, for
    // example, would stop the build here.
    static_assert(std::is_trivially_copyable_v<Instruction>);
#if defined(__SSE2__)
    char* bytes = reinterpret_cast<char*>(&ins);
    // For 404 bytes this is 25 chunks, or 400 bytes, and the memset below clears the last 4.
    constexpr size_t kChunks = sizeof ins / 16;
    clear_chunks(bytes, std::make_index_sequence<kChunks>{});
    memset(bytes + 16 * kChunks, 0, sizeof ins - 16 * kChunks);
#else
    ins = Instruction{};
#endif
}

}  // namespace

void compile_pass(PassContext& ctx, int pass) {
    Lexer& lx = ctx.lex;
    std::optional<OutputBlocks> blocks;
    if (pass == 2) blocks.emplace(ctx);
    static const DispatchEntry kNone[kMaxTokenCode + 1] = {};
    const DispatchEntry* entries =
        pass == 1 || pass == 2 ? dispatch_tables().pass[pass - 1] : kNone;
    next_char(ctx);
    StatementObserver* const observer = pass == 2 ? ctx.statement_observer : nullptr;
    // The located diagnostics of pass 2 name the statement's keyword.
    const bool locate = pass == 2 && (ctx.terminal_diagnostics || ctx.diagnostics);
    while (lx.current_char != kEndChar) {
        if (ctx.cancel && ctx.cancel->load(std::memory_order_relaxed)) throw StopRun{0, {}};
        clear_instruction(ctx.cur);
        next_token(ctx);
        int code = lx.token_code;
        StatementEvent event;
        if (observer) {
            event.keyword = code;
            event.start = lx.pos - 1 - lx.token_len;
            event.line_number = ctx.line.number;
            event.address = ctx.instruction_counter;
        }
        const int errors_before = ctx.error_count;
        if (locate) {
            ctx.about = About{};
            ctx.statement_keyword = current_token(ctx);
        }
        if (code != TK_END && code != TK_ERROR) {
            const DispatchEntry& e = code >= 0 && code <= kMaxTokenCode ? entries[code] : kNoEntry;
            if (e.handler == nullptr) {
                if (pass == 2) {
                    report_error(ctx, 1);
                    lx.token_code = TK_ERROR;
                }
            } else if (e.turbo_refused && ctx.turbo_mode) {
                error_at_token(ctx, 82);
            } else {
                e.handler(ctx, e.param);
            }
        }
        // After the statement
        if (lx.token_code == TK_ERROR) {
            if (observer && code != TK_END) {
                event.failed = true;
                observer->statement(ctx, event);
            }
            skip_line(ctx);
        } else if (lx.token_code == TK_END || ctx.cur.hllcode <= 0) {
            // nothing to count or emit
            if (observer && code != TK_END && code != TK_ERROR) {
                event.failed = ctx.error_count != errors_before;
                observer->statement(ctx, event);
            }
        } else if (pass == 1) {
            ++ctx.instruction_counter;
        } else if (ctx.in_plc_program && plc_illegal_opcode(ctx.cur.hllcode)) {
            // About the statement, whose keyword the PLC program may not hold.
            report_error_about(ctx, 56, ctx.statement_keyword);
            if (observer) {
                event.failed = true;
                observer->statement(ctx, event);
            }
        } else {
            ++ctx.instruction_counter;
            write_record(ctx);
            if (observer) {
                event.wrote = true;
                event.failed = ctx.error_count != errors_before;
                observer->statement(ctx, event);
            }
        }
    }
}

}  // namespace tavoc
