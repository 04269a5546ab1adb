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
#include "lexer/keywords.h"
#include "lexer/token_diagnostics.h"
#include "lexer/tokenizer.h"

namespace tavoc {

namespace {

struct DispatchTables {
    DispatchEntry pass[2][kMaxTokenCode + 1];

    void both(int code, Handler h, int param = 0, bool turbo_refused = false) {
        pass[0][code] = {h, param, false};
        pass[1][code] = {h, param, turbo_refused};
    }
    void split(int code, Handler h1, int p1, Handler h2, int p2) {
        pass[0][code] = {h1, p1, false};
        pass[1][code] = {h2, p2, false};
    }

    DispatchTables() {
        // Blocks
        split(21, if_collect, 0, if_compile, 0);
        split(22, else_collect, 0, else_compile, 0);
        split(23, endif_collect, 0, endif_compile, 0);
        split(24, while_collect, 0, while_compile, 0);
        split(25, wend_collect, 0, wend_compile, 0);
        both(26, delay_stmt);
        both(27, wait_until_stmt);
        split(28, call_count, 0, call_compile, 0);
        split(29, ret_collect, 0, empty_paren_stmt, 31);
        both(30, int_host_stmt);
        both(31, empty_paren_stmt, 27);
        // Motion
        both(233, circle_stmt, 184);
        both(234, linear_stmt, 186);
        both(236, linear_move_stmt, 185);
        both(238, linear_move_stmt, 187);
        // Controller commands
        both(241, outp_stmt, 50);
        both(242, outp_stmt, 49);
        both(243, outp_time_stmt);
        both(244, en_enchlt_stmt, 88, true);
        both(245, ctrl_ka_stmt, 89);
        both(246, raw_axis_stmt, 90);
        both(247, voltage_axis_stmt, 91);
        both(248, axis32_stmt, 93);
        // parread: recognised, but no statement in either pass.
        both(249, rejected_stmt, 94);
        both(250, single_value_stmt, 95);
        both(251, axmove_stmt, 96);
        both(252, single_value_stmt, 97);
        both(253, ctrl_stmt, 98);
        both(254, voltage_axis_stmt, 99);
        both(255, raw_axis_stmt, 100);
        both(256, single_value_stmt, 101);
        both(257, errhlt_stmt, 102, true);
        both(258, errhlt_stmt, 103);
        both(259, axis32_stmt, 104);
        both(260, en_index_stmt, 105);
        both(262, en_posbrk_stmt, 107);
        both(263, en_probe_stmt, 108);
        both(264, single_value_stmt, 109);
        both(265, single_value_stmt, 110);
        both(266, vecchg_stmt, 111);
        both(267, velmode_stmt, 112);
        both(268, acc_fraction_stmt, 113);
        both(269, reset_stmt, 114);
        both(270, btrate_stmt, 115);
        both(271, kilim_stmt, 116);
        both(272, axmove_stmt, 117);
        both(273, word16_axis_stmt, 118);
        both(274, curr_limit_stmt, 119);
        both(275, axmove_t_stmt, 120);
        both(276, word16_axis_stmt, 121);
        both(277, curr_pid_stmt, 123);
        both(278, motor_tech_stmt, 124);
        both(279, posbrk_out_stmt, 125);
        both(280, pwm_freq_stmt, 127);
        both(281, encod_mag_stmt, 128);
        both(282, outgain_stmt, 129);
        both(283, axmove_stmt, 130);
        both(284, viewvec_stmt, 131);
        both(285, vector4_block_stmt, 132);
        both(286, word16_axis_stmt, 133);
        both(287, acc_fraction_stmt, 134);
        both(288, single_value_stmt, 135);
        both(289, axmove_stmt, 137);
        both(290, acc_fraction_stmt, 138);
        both(291, override_stmt, 139);
        both(292, notch_stmt, 140);
        both(293, single_value_stmt, 141);
        both(294, axmove_t_stmt, 143);
        both(295, sighll_stmt, 148);
        both(296, single_value_stmt, 152);
        both(297, single_value_stmt, 153);
        both(298, gear_stmt, 156);
        both(299, gear_pos_stmt, 157, true);
        both(300, gear_probe_stmt, 158, true);
        both(301, single_value_stmt, 167);
        both(302, single_value_stmt, 168);
        both(303, cubic_rate_stmt, 161);
        both(304, table_sel_stmt, 162);
        both(305, tavo_autostart_stmt, 163);
        both(306, cam_stmt, 164);
        both(307, cam_pos_stmt, 165, true);
        both(308, cam_probe_stmt, 166, true);
        both(309, single_value_stmt, 167);
        both(310, single_value_stmt, 168);
        both(311, reset_vars_stmt, 169);
        both(312, axmove_stmt, 174);
        both(313, cubic_scale_stmt, 176);
        both(314, cubic_int_stmt, 177);
        both(316, cam_point_stmt, 179);
        both(317, inp_state_stmt, 180);
        both(318, rejected_stmt, 181);
        both(319, rejected_stmt, 182);
        both(320, axmove_stmt, 183);
        // Program structure
        split(326, plc_label_collect, 0, plc_label_define, 0);
        both(327, end_stmt, 0);
        split(328, label_collect, 0, label_define, 0);
        split(330, program_stmt_count, 0, program_stmt_compile, 28);
        split(331, program_stmt_count, 0, program_stmt_compile, 32);
        both(332, empty_paren_stmt, 33);
        split(333, end_stmt, 0, end_stmt, 1);
        for (int code = 334; code <= 338; ++code) both(code, argument_word_stmt);
        both(339, empty_paren_stmt, 36);
        both(340, nibble_stmt, 48);
        both(341, nibble_stmt, 103);
        both(342, nibble_stmt, 37);
        both(343, nibble_stmt, 38);
        both(344, nibble_stmt, 39);
        both(345, nibble_stmt, 40);
        both(346, discard_line_stmt);
        both(347, discard_line_stmt);
        both(348, int_reg_clr_stmt);
        both(350, compile_table_store, 0);
        both(351, compile_table_store, 1);
        // Console
        both(367, cprint_stmt, 70);
        both(368, cprint_stmt, 71);
        both(369, cprintstrxy_stmt, 81);
        both(370, cprintstr_stmt, 82);
        both(371, cprintvarxy_stmt, 83);
        both(372, cprintcursor_stmt, 84);
        both(373, cprintcommand_stmt, 85);
        both(374, cprintchar_stmt, 86);
        both(375, cinputkey_stmt, 87);
        both(376, cprintstr_stmt, 89);
        both(377, print_stmt, 90);
        both(378, print_stmt, 91);
        // Assignments to var1..var128
        for (int code = KW_VAR1; code <= KW_VAR128; ++code)
            both(code, compile_assignment, code - KW_VAR1);
    }
};

const DispatchTables& dispatch_tables() {
    static const DispatchTables t;
    return t;
}

const DispatchEntry kNoEntry{};

}  // namespace

const DispatchEntry& dispatch_entry(int pass, int token_code) {
    if (pass < 1 || pass > 2 || token_code < 0 || token_code > kMaxTokenCode) return kNoEntry;
    return dispatch_tables().pass[pass - 1][token_code];
}

bool plc_illegal_opcode(int opcode) {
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
    static_assert(std::is_trivially_copyable_v<Instruction>);
#if defined(__SSE2__)
    char* bytes = reinterpret_cast<char*>(&ins);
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
    // The located diagnostics of pass 2 name the statement's keyword.
    const bool locate = pass == 2 && (ctx.terminal_diagnostics || ctx.diagnostics);
    while (lx.current_char != kEndChar) {
        clear_instruction(ctx.cur);
        next_token(ctx);
        int code = lx.token_code;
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
            skip_line(ctx);
        } else if (lx.token_code == TK_END || ctx.cur.hllcode <= 0) {
            // nothing to count or emit
        } else if (pass == 1) {
            ++ctx.instruction_counter;
        } else if (ctx.in_plc_program && plc_illegal_opcode(ctx.cur.hllcode)) {
            // About the statement, whose keyword the PLC program may not hold.
            report_error_about(ctx, 56, ctx.statement_keyword);
        } else {
            ++ctx.instruction_counter;
            write_record(ctx);
        }
    }
}

}  // namespace tavoc
