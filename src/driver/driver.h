// The run of one compilation: command line, file names, the stages in order,
// the two compile passes, the summary and the marker files.
#pragma once

#include <string>
#include <vector>

#include "driver/context.h"

namespace tavoc {

// Runs the compiler on a command line (the argument string without the
// program's own name) and returns the process exit code.
int run_compiler(const std::string& command_line);
// Same, with the arguments as main() receives them (joined with blanks).
int run_compiler(const std::vector<std::string>& args);

// Creates an empty marker file and closes it at once.
void create_marker(const char* name);

// Builds the file names from the command-line token, takes the date text,
// opens the source and creates the listing and download files.
void name_and_open_files(CompileContext& ctx, const std::string& token);

// Common stop of the file handling and the preparation stages: the stage has
// written its message to the log. Creates the ERR and OK markers and ends the
// run with exit code 0; the listed files are deleted after every file has
// been closed.
[[noreturn]] void stop_on_file_error(CompileContext& ctx,
                                     std::vector<std::string> delete_files = {});

// Summary, closing of files, removal of the working files and markers.
void finish_run(CompileContext& ctx);

// Opens a file of the working directory the way a stage needs it, registering
// it for close_all through the given slot.
FILE* open_file(const std::string& name, const char* mode);

// A Windows-written project may name "AXES.INC" for axes.inc: when the exact
// name does not exist and exactly one file of its directory matches it
// ignoring case, that file's name is returned (else the name unchanged).
std::string resolve_case(const std::string& name);

// True when both names are the same existing file.
bool same_file(const std::string& a, const std::string& b);

// Marker file names.
inline constexpr const char* kMarkerErr = "TAVOCERR.TMP";
inline constexpr const char* kMarkerWrn = "TAVOCWRN.TMP";
inline constexpr const char* kMarkerOk = "TAVOCOK.TMP";
inline constexpr const char* kLogName = "WINDOWS.TXT";

}  // namespace tavoc
