// The run of one compilation, in order: the log and the markers of an
// earlier run, the command line of the compatible driver, the file names,
// the preparation stages, the two compile passes, the summary and the marker
// files. compile() (pipeline/compile.h) sets up a context for a request and
// runs these steps; nothing else orchestrates a run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "compile/pass_context.h"
#include "core/context.h"
#include "core/stop.h"
#include "pipeline/compile.h"

namespace tavoc {

// The classic command line split at blanks, commas, tabs and line feeds.
std::vector<std::string> split_command_line(const std::string& line);

// The run of the compatible driver: the log first, then the source name
// (empty: the usage message) and the flags in order, then the whole
// compilation under the names the source name gives.
void run_classic(PassContext& ctx, const std::string& source,
                 const std::vector<std::string>& flags);

// Removes the markers of an earlier run, creates the log and writes the
// banner; false when the log cannot be created.
bool open_log(CompileContext& ctx);
// Turbo mode on, as the flag "/turbo" sets it.
void set_turbo(CompileContext& ctx);

// The file names of the classic command line: the source as typed (".HLL"
// appended when it has no '.'), the outputs and working files named after
// it up to its first '.'.
void name_files(CompileContext& ctx, const std::string& token);
// The download file, listing and working files named after `base`.
void name_outputs(CompileContext& ctx, const std::string& base);
// Takes the date text, opens the source and creates the listing and
// download files.
void open_files(CompileContext& ctx);
// The rest of the run once the files are open: the preparation stages, both
// passes and the end.
void compile_opened(PassContext& ctx);

// Summary, closing of files, removal of the working files and markers.
void finish_run(CompileContext& ctx);

// What a stop still owes (the lines a stopped pass 1 read, the summary of a
// run cut short by a limit), then every file closed and the stop's files
// removed; returns the stop's exit status.
int end_stopped_run(PassContext& ctx, const StopRun& stop);

// compile() with a last word on the context before the run starts, for
// callers inside the project that must steer a run in a way no request
// asks for (the differential test runs the preparation stages one after
// another through their working files).
using ContextSetup = std::function<void(CompileContext&)>;
CompileResult compile_with(const CompileRequest& request, const ContextSetup& setup);

}  // namespace tavoc
