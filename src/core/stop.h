// How a run ends early, and the stop of the file handling and the
// preparation stages.
//
// Every early end is one exception, thrown where the reason is found and
// caught at the top of the run (the pipeline), which closes every open file,
// does what the stop still owes (the summary of a pass cut short, the lines
// a stopped pass 1 has read) and returns the exit status. Nothing below the
// pipeline calls back up into it.
#pragma once

#include <string>
#include <vector>

#include "core/context.h"

namespace tavoc {

struct StopRun {
    int exit_code = 0;
    // Removed after every file has been closed.
    std::vector<std::string> delete_files;
    // The run still writes its summary, removes its working files and
    // creates its markers, as at a normal end (the error and warning limits).
    bool finish = false;
    // A compile pass stopped before pass 2: the listing gets the source
    // lines read so far, as an echoing pass writes them.
    bool list_lines_read = false;
};

// Exit status of the stops that end "with -1".
inline constexpr int kExitAbort = 255;

// Marker file names.
inline constexpr const char* kMarkerErr = "TAVOCERR.TMP";
inline constexpr const char* kMarkerWrn = "TAVOCWRN.TMP";
inline constexpr const char* kMarkerOk = "TAVOCOK.TMP";
inline constexpr const char* kLogName = "WINDOWS.TXT";

// Creates an empty marker file and closes it at once.
void create_marker(CompileContext& ctx, const char* name);

// Common stop of the file handling and the preparation stages: the stage has
// written its message to the log. Creates the ERR and OK markers and ends the
// run with exit code 0; the listed files are deleted after every file has
// been closed.
[[noreturn]] void stop_on_file_error(CompileContext& ctx,
                                     std::vector<std::string> delete_files = {});

}  // namespace tavoc
