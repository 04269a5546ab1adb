" Headless check of the Vim files: vim -Nu NONE -es -S syntax.vim
" Each case is a line of TAVO, a word of it, and the group the word must
" get ('' for none). Prints the failures and a closing count; exits non-zero
" on any failure.
let s:here = expand('<sfile>:p:h')
let &runtimepath = fnamemodify(s:here, ':h') . ',' . &runtimepath
set hidden
let v:errmsg = ''
filetype plugin on
syntax on

let s:cases = [
      \ ['  IF (var1 > 2 AND pos1 < 0x10)', 'IF', 'tavoControl'],
      \ ['  IF (var1 > 2 AND pos1 < 0x10)', 'var1', 'tavoVariable'],
      \ ['  IF (var1 > 2 AND pos1 < 0x10)', 'AND', 'tavoLogical'],
      \ ['  IF (var1 > 2 AND pos1 < 0x10)', 'pos1', 'tavoState'],
      \ ['  IF (var1 > 2 AND pos1 < 0x10)', '0x10', 'tavoHex'],
      \ ['  wait_until (index_reg & 3)', 'wait_until', 'tavoControl'],
      \ ['  var128 = var0 + var129', 'var128', 'tavoVariable'],
      \ ['  var128 = var0 + var129', 'var0', ''],
      \ ['  var128 = var0 + var129', 'var129', ''],
      \ ['  x = pos5 + inp8_reg + pslew2_flag', 'pos5', ''],
      \ ['  x = pos5 + inp8_reg + pslew2_flag', 'inp8_reg', 'tavoState'],
      \ ['  x = pos5 + inp8_reg + pslew2_flag', 'pslew2_flag', 'tavoState'],
      \ ['  call(home_all) end', 'call', 'tavoProgram'],
      \ ['  call(home_all) end', 'home_all', 'tavoLabelRef'],
      \ ['  call(home_all) end', 'end', 'tavoProgram'],
      \ ['  run_m_program(cycle, jog2)', 'jog2', 'tavoLabelRef'],
      \ ['plc_program:', 'plc_program', 'tavoProgram'],
      \ ['home_all:  ; homing', 'home_all', 'tavoLabel'],
      \ ['home_all:  ; homing', 'homing', 'tavoComment'],
      \ ['  Linear_Move_T(1, 0, 2) rel_axmove_slave', 'Linear_Move_T', 'tavoMotion'],
      \ ['  Linear_Move_T(1, 0, 2) rel_axmove_slave', 'rel_axmove_slave', 'tavoMotion'],
      \ ['  linears(1) my_if', 'linears', ''],
      \ ['  linears(1) my_if', 'my_if', ''],
      \ ['  motor_tech(3, brushless_dc, DC)', 'motor_tech', 'tavoSetting'],
      \ ['  motor_tech(3, brushless_dc, DC)', 'brushless_dc', 'tavoArgWord'],
      \ ['  motor_tech(3, brushless_dc, DC)', 'DC', 'tavoArgWord'],
      \ ['  cprintstrxy(1, 1, "if var1") ; end', 'cprintstrxy', 'tavoConsole'],
      \ ['  cprintstrxy(1, 1, "if var1") ; end', 'if', 'tavoString'],
      \ ['  cprintstrxy(1, 1, "if var1") ; end', 'end', 'tavoComment'],
      \ ['  prints("a;b")', 'b', 'tavoComment'],
      \ ['  var3 = sqrt(var2) * 1.5e2 + .25 + 3E-4', 'sqrt', 'tavoFunction'],
      \ ['  var3 = sqrt(var2) * 1.5e2 + .25 + 3E-4', '1.5e2', 'tavoNumber'],
      \ ['  var3 = sqrt(var2) * 1.5e2 + .25 + 3E-4', '.25', 'tavoNumber'],
      \ ['  var3 = sqrt(var2) * 1.5e2 + .25 + 3E-4', '3E-4', 'tavoNumber'],
      \ ['#define MAX_SPEED 200', '#define', 'tavoDefine'],
      \ ['#define MAX_SPEED 200', 'MAX_SPEED', 'tavoDefineName'],
      \ ['#INCLUDE "axes.inc"', '#INCLUDE', 'tavoInclude'],
      \ ['#INCLUDE "axes.inc"', 'axes', 'tavoIncludeFile'],
      \ ['#end_macro', '#end_macro', 'tavoMacro'],
      \ ['#END_MACRO', '#END_MACRO', ''],
      \ ]

let s:failed = []
function! s:GroupAt(lnum, col) abort
  return synIDattr(synID(a:lnum, a:col, 1), 'name')
endfunction

enew
setfiletype tavo
call setline(1, map(copy(s:cases), 'v:val[0]'))
" The macro header is the line after #start_macro.
call append('$', ['#start_macro', 'jog(axis, dist)'])
for i in range(len(s:cases))
  let [line, word, want] = s:cases[i]
  let col = match(line, '\V\C' . escape(word, '\')) + 1
  for c in range(col, col + len(word) - 1)
    let got = s:GroupAt(i + 1, c)
    if got !=# want
      call add(s:failed, printf('%s: %s is %s, expected %s', line, word, got, want))
      break
    endif
  endfor
endfor
if s:GroupAt(line('$') - 1, 1) !=# 'tavoMacro' || s:GroupAt(line('$'), 1) !=# 'tavoMacroName'
  call add(s:failed, 'macro start and header: ' . s:GroupAt(line('$') - 1, 1) . ' ' . s:GroupAt(line('$'), 1))
endif
if &commentstring !=# '; %s'
  call add(s:failed, 'commentstring is ' . &commentstring)
endif

" Every word of the compiler's keyword tables, in any case, is highlighted:
" the statement table the compiler builds its keyword index from.
let s:src = readfile(fnamemodify(s:here, ':h:h:h') . '/src/lang/statements.def')
let s:words = []
for l in s:src
  if l =~# '^TAVO_\(STATEMENT\|WORD\)('
    call substitute(l, '\<[SC]("\([^"]\+\)")', '\=add(s:words, submatch(1))', 'g')
  endif
  let fam = matchlist(l, '^TAVO_FAMILY("\([^"]*\)",\s*"\([^"]*\)",\s*\d\+,\s*\(\d\+\))')
  if !empty(fam)
    for n in range(1, str2nr(fam[3]))
      call add(s:words, fam[1] . n . fam[2])
    endfor
  endif
  let asg = matchlist(l, '^TAVO_ASSIGNMENT(\(\d\+\),\s*\(\d\+\),')
  if !empty(asg)
    let s:words += map(range(1, str2nr(asg[2]) - str2nr(asg[1]) + 1), '"var" . v:val')
  endif
endfor
let s:keyword_groups = ['tavoControl', 'tavoLogical', 'tavoProgram', 'tavoMotion', 'tavoSetting',
      \ 'tavoConsole', 'tavoFunction', 'tavoState', 'tavoVariable', 'tavoArgWord', 'tavoInclude',
      \ 'tavoDefine']
if len(s:words) < 300
  call add(s:failed, 'read only ' . len(s:words) . ' words from statements.def')
endif
enew
setfiletype tavo
let s:spellings = []
for w in s:words
  let s:spellings += [w, toupper(w), substitute(w, '^.', '\u&', '')]
endfor
call setline(1, map(copy(s:spellings), '" " . v:val'))
for i in range(len(s:spellings))
  for c in [2, len(s:spellings[i]) + 1]
    if index(s:keyword_groups, s:GroupAt(i + 1, c)) < 0
      call add(s:failed, printf('keyword %s is %s', s:spellings[i], s:GroupAt(i + 1, c)))
      break
    endif
  endfor
endfor

if v:errmsg !=# ''
  call add(s:failed, 'error while highlighting: ' . v:errmsg)
endif

" File type detection (other file types' own plugins may complain: not checked).
let s:tmp = tempname()
call mkdir(s:tmp . '/hll', 'p')
call writefile([], s:tmp . '/cell.hll')
let s:files = [['cell.hll', 'tavo'], ['hll/system.lib', 'tavo'], ['axes.inc', 'tavo'],
      \ ['hll/other.inc', '']]
for [name, want] in s:files
  execute 'silent edit ' . fnameescape(s:tmp . '/' . name)
  if (want ==# '' && &filetype ==# 'tavo') || (want !=# '' && &filetype !=# want)
    call add(s:failed, printf('%s has filetype %s', name, &filetype))
  endif
endfor
call delete(s:tmp, 'rf')

let s:total = len(s:cases) + 3 + len(s:words) + len(s:files)
for f in s:failed
  verbose echo f
endfor
verbose echo printf('vim: %d passed, %d failed', s:total - len(s:failed), len(s:failed))
execute len(s:failed) ? 'cquit' : 'qall!'
