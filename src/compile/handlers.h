// Every statement handler of the dispatch table. A handler is entered with
// its keyword token read; it reads the rest of the statement, fills
// ctx.cur on success, or reports a diagnostic and leaves hllcode 0.
#pragma once

#include "compile/pass_context.h"

namespace tavoc {

// compile/blocks.cpp
void if_collect(PassContext& ctx, int param);
void if_compile(PassContext& ctx, int param);
void else_collect(PassContext& ctx, int param);
void else_compile(PassContext& ctx, int param);
void endif_collect(PassContext& ctx, int param);
void endif_compile(PassContext& ctx, int param);
void while_collect(PassContext& ctx, int param);
void while_compile(PassContext& ctx, int param);
void wend_collect(PassContext& ctx, int param);
void wend_compile(PassContext& ctx, int param);
void wait_until_stmt(PassContext& ctx, int param);

// compile/programs.cpp
void call_count(PassContext& ctx, int param);
void call_compile(PassContext& ctx, int param);
void ret_collect(PassContext& ctx, int param);
void empty_paren_stmt(PassContext& ctx,
                      int opcode);  // ret pass 2, stop_all, wait_until_rtc, int_reg_all_clr
void program_stmt_count(PassContext& ctx, int param);
void program_stmt_compile(PassContext& ctx, int opcode);
void plc_label_collect(PassContext& ctx, int param);
void plc_label_define(PassContext& ctx, int param);
void label_collect(PassContext& ctx, int param);
void label_define(PassContext& ctx, int param);
void end_stmt(PassContext& ctx, int clears_plc);

// compile/timing.cpp
void delay_stmt(PassContext& ctx, int param);
void int_host_stmt(PassContext& ctx, int param);
void nibble_stmt(PassContext& ctx, int opcode);
void int_reg_clr_stmt(PassContext& ctx, int param);

// statements/assign.cpp
void compile_assignment(PassContext& ctx, int destination);
void compile_table_store(PassContext& ctx, int table);

// statements/linear.cpp
void linear_stmt(PassContext& ctx, int code);       // linear, planned (186)
void linear_move_stmt(PassContext& ctx, int code);  // linear_move 185, linear_move_t 187

// statements/circle.cpp
void circle_stmt(PassContext& ctx, int code);

// statements/axmove.cpp
void axmove_stmt(PassContext& ctx, int code);    // velocity form
void axmove_t_stmt(PassContext& ctx, int code);  // time form

// statements/gear.cpp
void gear_stmt(PassContext& ctx, int param);
void gear_pos_stmt(PassContext& ctx, int param);
void gear_probe_stmt(PassContext& ctx, int param);
void reset_stmt(PassContext& ctx, int param);
void reset_vars_stmt(PassContext& ctx, int param);
void btrate_stmt(PassContext& ctx, int param);
void kilim_stmt(PassContext& ctx, int param);
void sighll_stmt(PassContext& ctx, int param);

// statements/params.cpp
void single_value_stmt(PassContext& ctx, int code);
void raw_axis_stmt(PassContext& ctx, int code);      // disabl_int, disabl2_int
void axis32_stmt(PassContext& ctx, int code);        // pos_shift, pos_preset
void voltage_axis_stmt(PassContext& ctx, int code);  // trq_limit, ddac
void errhlt_stmt(PassContext& ctx, int code);        // en_errhlt, en_err
void en_posbrk_stmt(PassContext& ctx, int code);
void en_enchlt_stmt(PassContext& ctx, int param);
void en_index_stmt(PassContext& ctx, int param);
void en_probe_stmt(PassContext& ctx, int param);
void vecchg_stmt(PassContext& ctx, int param);
void notch_stmt(PassContext& ctx, int param);
void tavo_autostart_stmt(PassContext& ctx, int param);
void argument_word_stmt(PassContext& ctx,
                        int param);                   // ac_ind, dc, on, off... at statement start
void discard_line_stmt(PassContext& ctx, int param);  // #include, #define lines
void rejected_stmt(PassContext& ctx, int param);      // parread, clr_cam_table, clr_spl_table

// statements/console.cpp
void cprint_stmt(PassContext& ctx, int opcode);  // cprint 70, cinput 71
void print_stmt(PassContext& ctx, int opcode);   // print 90, input 91
void cprintstrxy_stmt(PassContext& ctx, int param);
void cprintstr_stmt(PassContext& ctx, int opcode);  // cprintstr 82, prints 89
void cprintvarxy_stmt(PassContext& ctx, int param);
void cprintcursor_stmt(PassContext& ctx, int param);
void cprintcommand_stmt(PassContext& ctx, int param);
void cprintchar_stmt(PassContext& ctx, int param);
void cinputkey_stmt(PassContext& ctx, int param);

// statements/tables.cpp
void cubic_rate_stmt(PassContext& ctx, int param);
void table_sel_stmt(PassContext& ctx, int param);
void cam_stmt(PassContext& ctx, int param);
void cam_pos_stmt(PassContext& ctx, int param);
void cam_probe_stmt(PassContext& ctx, int param);
void cubic_scale_stmt(PassContext& ctx, int param);
void cubic_int_stmt(PassContext& ctx, int param);
void cam_point_stmt(PassContext& ctx, int param);

// statements/motor.cpp
void ctrl_stmt(PassContext& ctx, int param);
void ctrl_ka_stmt(PassContext& ctx, int param);
void velmode_stmt(PassContext& ctx, int param);
void acc_fraction_stmt(PassContext& ctx, int code);  // maxacc, estop_acc, cscale
void word16_axis_stmt(PassContext& ctx, int code);   // motor_par, flux_current, curr_offset
void posbrk_out_stmt(PassContext& ctx, int param);
void outgain_stmt(PassContext& ctx, int param);
void curr_limit_stmt(PassContext& ctx, int param);
void curr_pid_stmt(PassContext& ctx, int code);
void motor_tech_stmt(PassContext& ctx, int param);
void pwm_freq_stmt(PassContext& ctx, int param);
void encod_mag_stmt(PassContext& ctx, int param);
void vector4_block_stmt(PassContext& ctx, int param);
void override_stmt(PassContext& ctx, int param);
void viewvec_stmt(PassContext& ctx, int param);

// statements/io.cpp
void outp_stmt(PassContext& ctx, int opcode);  // outp_on 49, outp_off 50
void outp_time_stmt(PassContext& ctx, int param);
void inp_state_stmt(PassContext& ctx, int param);

}  // namespace tavoc
