" TAVO sources, include files and the macro library.
autocmd BufRead,BufNewFile *.hll,system.lib set filetype=tavo
" Other languages use .inc too: take it as TAVO beside TAVO sources only.
autocmd BufRead,BufNewFile *.inc
      \ if !empty(glob(expand('<afile>:p:h') . '/*.hll', 1, 1)) | set filetype=tavo | endif
