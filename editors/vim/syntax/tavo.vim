" Vim syntax file
" Language:   TAVO (Orvik motion controller), .hll, .inc and system.lib
" The language ignores letter case; words are letters, digits, '_' and '#'.

if exists('b:current_syntax')
  finish
endif

let s:cpo_save = &cpo
set cpo&vim

syn case ignore
syn iskeyword @,48-57,_,35

" Control flow
syn keyword tavoControl if else endif while wend wait_until wait_until_rtc
syn keyword tavoControl delay
syn keyword tavoLogical and or

" Program structure, labels and the program labels that calls name
syn keyword tavoProgram plc_program end_program end call ret run_m_program
syn keyword tavoProgram stop_m_program stop_all_m_program
syn match tavoLabel "\<[a-z_#][a-z0-9_#]*\ze:"
syn match tavoLabelRefs "\%(\<\%(call\|run_m_program\|stop_m_program\)\s*(\s*\)\@<=[^);]*" contains=tavoLabelRef
syn match tavoLabelRef "\<[a-z_#][a-z0-9_#]*" contained

" Motion commands
syn keyword tavoMotion circle linearmove linear_move_s i_linearmove
syn keyword tavoMotion linear_move i_linear_move linear_move_t linear i_linear
syn keyword tavoMotion axmove axmove_s axmove_t rel_axmove rel_axmove_s
syn keyword tavoMotion rel_axmove_t relmove rel_axmove_slave segment start
syn keyword tavoMotion stop gear gear_pos gear_probe gear_off gear_off_acc cam
syn keyword tavoMotion cam_pos cam_probe cam_off cam_off_acc

" Settings, parameters, interrupts and table switches
syn keyword tavoSetting outp_off outp_on outp_time inp_state en_enchlt ctrl_ka
syn keyword tavoSetting ctrl disabl2_int disabl_int trq_limit pos_shift
syn keyword tavoSetting pos_preset parread offset en_bufbrk ddac en_motcp
syn keyword tavoSetting en_errhlt en_err en_index en_posbrk en_probe vecchg
syn keyword tavoSetting velmode maxacc reset reset_vars btrate kilim kilimit
syn keyword tavoSetting motor_par motor_tech curr_limit curr_pid curr_offset
syn keyword tavoSetting flux_current posbrk_out pwm_freq encod_mag outgain
syn keyword tavoSetting viewvec vector4_block estop_acc sync cscale override
syn keyword tavoSetting notch stepper_on sighll clear_pos_table
syn keyword tavoSetting clear_vel_table cubic_rate cubic_scale cubic_int
syn keyword tavoSetting table_sel tavo_autostart cam_point clr_cam_table
syn keyword tavoSetting clr_spl_table int_host int_reg_clr int_reg_all_clr
syn keyword tavoSetting timer_reset pslew_reset sine_on sine_off table_on
syn keyword tavoSetting table_off

" Console statements and functions
syn keyword tavoConsole cprint cinput cprintstrxy cprintstr cprintvarxy
syn keyword tavoConsole cprintcursor cprintcommand cprintchar cinputkey prints
syn keyword tavoConsole print input
syn keyword tavoFunction abs sign frac int sqrt sin cos tan arctan pi

" State variables and registers, the data tables, the user variables
syn keyword tavoState icubcount time_out_flag index_reg posbrk_reg motcp_reg
syn keyword tavoState probe_reg offset_reg estop_reg ferr_reg ferrh_reg
syn keyword tavoState enchlt_reg table_p table_v
syn match tavoState "\<\%(cpos\|pos\|cvel\|vel\|err\|index_pos\|probe_pos\|vect4_par\|camcount\|timer\)[1-4]\>"
syn match tavoState "\<\%(pslew[1-4]_flag\|adc[1-6]\|inp[1-8]_reg\)\>"
syn match tavoVariable "\<var\%(12[0-8]\|1[01][0-9]\|[1-9][0-9]\=\)\>"
syn keyword tavoArgWord on off dc ac_ind brushless_dc

" Numbers: decimal with fraction and exponent, hexadecimal such as 0x1F
syn match tavoNumber "\<\d\+\%(\.\d\+\)\=\%(e[+-]\=\d\+\)\=\>"
syn match tavoNumber "\%(\k\|\.\)\@1<!\.\d\+\%(e[+-]\=\d\+\)\=\>"
syn match tavoHex "\<\d\+x\x\+\>"

syn match tavoOperator "[-+*/&|^~<>=!]"

" A string ends at its quote or the line end; a ';' starts a comment even
" inside the quotes.
syn region tavoString start=+"+ end=+"+ end=+$+ end=+;+me=s-1 oneline
syn match tavoComment ";.*$" contains=@Spell

" Preprocessor lines and the macro library
syn match tavoInclude "#include\>" nextgroup=tavoIncludeFile skipwhite
syn region tavoIncludeFile start=+"+ end=+"+ end=+$+ contained oneline
syn match tavoDefine "^\s*\zs#define\>" nextgroup=tavoDefineName skipwhite
syn match tavoDefineName "[^ \t+(),;-]\+" contained
" The line after #start_macro is the header: the macro's name and parameters.
syn match tavoMacro "#start_macro\>.*$" nextgroup=tavoMacroName skipnl skipwhite
syn match tavoMacroName "\<[a-z_#][a-z0-9_#]*" contained
" Only the lower-case spelling ends a macro body.
syn match tavoMacro "\C#end_macro\>"

" Start highlighting a few lines back so the header after #start_macro is seen.
syn sync minlines=1

hi def link tavoControl     Conditional
hi def link tavoLogical     Operator
hi def link tavoProgram     Structure
hi def link tavoLabel       Label
hi def link tavoLabelRef    Label
hi def link tavoMotion      Statement
hi def link tavoSetting     Keyword
hi def link tavoConsole     Special
hi def link tavoFunction    Function
hi def link tavoState       Type
hi def link tavoVariable    Identifier
hi def link tavoArgWord     Constant
hi def link tavoNumber      Number
hi def link tavoHex         Number
hi def link tavoOperator    Operator
hi def link tavoString      String
hi def link tavoComment     Comment
hi def link tavoInclude     Include
hi def link tavoIncludeFile String
hi def link tavoDefine      Define
hi def link tavoDefineName  Constant
hi def link tavoMacro       Macro
hi def link tavoMacroName   Function

let b:current_syntax = 'tavo'

let &cpo = s:cpo_save
unlet s:cpo_save
