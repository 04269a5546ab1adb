// The run of one compilation: command line, file names, the stages in order,
// the two compile passes, the summary and the marker files.
#pragma once

#include <string>
#include <vector>

#include "core/context.h"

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

// Creates an empty marker file and closes it at once.
void create_marker(CompileContext& ctx, const char* name);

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

// Common stop of the file handling and the preparation stages: the stage has
// written its message to the log. Creates the ERR and OK markers and ends the
// run with exit code 0; the listed files are deleted after every file has
// been closed.
[[noreturn]] void stop_on_file_error(CompileContext& ctx,
                                     std::vector<std::string> delete_files = {});

// Summary, closing of files, removal of the working files and markers.
void finish_run(CompileContext& ctx);

// Marker file names.
inline constexpr const char* kMarkerErr = "TAVOCERR.TMP";
inline constexpr const char* kMarkerWrn = "TAVOCWRN.TMP";
inline constexpr const char* kMarkerOk = "TAVOCOK.TMP";
inline constexpr const char* kLogName = "WINDOWS.TXT";

}  // namespace tavoc
