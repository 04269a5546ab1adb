// The run of one compilation: command line, file names, the stages in order,
// the two compile passes, the summary and the marker files.
#pragma once

#include <string>
#include <vector>

#include "core/context.h"
#include "core/stop.h"

namespace tavoc {

// Runs the compiler on a command line (the argument string without the
// program's own name) and returns the process exit code.
int run_compiler(const std::string& command_line);
// How the preparation stages run: as one chain (the staged run where a
// stage stops), or always one after another through their working files.
// Both give the same files; the staged form is there to compare with.
enum class Preparation { chained, staged };
int run_compiler(const std::string& command_line, Preparation preparation);
// Same, with the arguments as main() receives them (joined with blanks).
int run_compiler(const std::vector<std::string>& args);

// Removes the markers of an earlier run, creates the log and writes the
// banner; false when the log cannot be created.
bool open_log(CompileContext& ctx);
// Turbo mode on, as the flag "/turbo" sets it.
void set_turbo(CompileContext& ctx);

// Builds the file names from the command-line token.
void name_files(CompileContext& ctx, const std::string& token);
// Takes the date text, opens the source and creates the listing and
// download files.
void open_files(CompileContext& ctx);
void name_and_open_files(CompileContext& ctx, const std::string& token);
// The rest of the run once the files are open: the preparation stages, both
// passes and the end.
void compile_opened(CompileContext& ctx);

// Summary, closing of files, removal of the working files and markers.
void finish_run(CompileContext& ctx);

// What a stop still owes (the lines a stopped pass 1 read, the summary of a
// run cut short by a limit), then every file closed and the stop's files
// removed; returns the stop's exit status.
int end_stopped_run(CompileContext& ctx, const StopRun& stop);

}  // namespace tavoc
