// The preparation stages and pass 1 at the same time: the chain writes the
// compile input and hands the same text to pass 1 on a second thread
// through a bounded pipe, so pass 1 is done about when the text is, and
// memory stays flat whatever the size of the program.
#pragma once

#include "compile/pass_context.h"

namespace tavoc {

enum class Prepared {
    not_prepared,  // the chain gave up: the staged run is to be made
    prepared,      // the compile input is written; pass 1 is still to run
    with_pass_1,   // and pass 1 has run over it, its state in the context
};

// Pass 1 runs in a context of its own that shares nothing with the stages
// but the pipe, and it is silent (it reports nothing before pass 2). Its
// state is taken only when the chain succeeded and pass 1 read the whole
// compile input to its end; anything else (a stage that stops, a stop in
// pass 1, a turbo file made the staged way) leaves the context as the
// chain alone leaves it, and the run goes on as it does without the
// overlap, so it writes the same files, log and messages.
Prepared prepare_with_pass_1(PassContext& ctx);

}  // namespace tavoc
