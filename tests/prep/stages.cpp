/*
 * Runs preparation stages on one context and hands back the file they wrote. Both entry points
 * write their input, call start, run their stages and call finish before reading the output, so
 * the context's files are closed by then.
 */
#include "prep/stages.h"

#include <cstdio>

#include "compile/pass_context.h"
#include "pipeline/run.h"
#include "prep/prep.h"

namespace tavoc::test {

void Stages::start() {
    stopped = false;
    ctx_ = std::make_unique<PassContext>();
    ctx_->log = fopen("WINDOWS.TXT", "w");
}

void Stages::finish() {
    ctx_->close_all();
}

std::string Stages::run(const std::string& source, Upto last) {
    dir.write("prog.hll", source);
    start();
    try {
        name_files(*ctx_, "prog");
        open_files(*ctx_);
        expand_includes(*ctx_);
        // Closing flushes the expanded text for the later stages; the null pointers keep closed
        // files out of the context.
        fclose(ctx_->temp);
        ctx_->temp = nullptr;
        fclose(ctx_->source);
        ctx_->source = nullptr;
        // These comparisons rely on Upto listing the stages in running order.
        if (last >= Upto::Defines) apply_defines(*ctx_);
        if (last >= Upto::Macros) expand_macros(*ctx_);
        if (last >= Upto::Split) split_expressions(*ctx_);
    } catch (const StopRun& stop) {
        stopped = true;
        // finish calls close_all again after a stop, so it must bear a second call.
        ctx_->close_all();
        for (const std::string& f : stop.delete_files) std::remove(f.c_str());
    }
    finish();
    return dir.read("prog.TMP");
}

std::string Stages::turbo(const std::string& prepared) {
    dir.write("prog.TMP", prepared);
    start();
    ctx_->temp_name = "prog.TMP";
    ctx_->turbo_name = "prog.TRB";
    turbo_pass(*ctx_);
    finish();
    return dir.read("prog.TRB");
}

}  // namespace tavoc::test
