# `cmake --install` of the build tree BUILD into a fresh prefix, as a test:
# every file a user expects is in its place, and the executables are
# stripped (smaller than the build's, which carry debug information).
set(prefix ${BUILD}/install-check)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
set(expected
    bin/tavo bin/tavoc bin/tavodump
    share/bash-completion/completions/tavo share/bash-completion/completions/tavoc
    share/zsh/vendor-completions/_tavo
    share/vim/vimfiles/ftdetect/tavo.vim share/vim/vimfiles/ftplugin/tavo.vim
    share/vim/vimfiles/syntax/tavo.vim
    share/doc/tavo/reference.md share/doc/tavo/README.md share/doc/tavo/copyright
    share/doc/tavo/examples/demo.hll)
if(MAN_PAGES)
  list(APPEND expected share/man/man1/tavo.1.gz share/man/man1/tavoc.1.gz
       share/man/man1/tavodump.1.gz)
endif()
foreach(f ${expected})
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
foreach(program tavo tavoc)
  file(SIZE ${prefix}/bin/${program} installed)
  file(SIZE ${BUILT_${program}} built)
  if(NOT installed LESS built)
    message(FATAL_ERROR "${program} is installed unstripped (${installed} bytes)")
  endif()
endforeach()
file(REMOVE_RECURSE ${prefix})
