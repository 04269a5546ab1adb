// The compile API: one compilation described by a request and answered by a
// result, independent of the process's working directory.
//
// Every front end is a client of this interface: `tavoc` (the compatible
// driver: its command line becomes a classic request — working directory,
// markers, WINDOWS.TXT), `tavo build`/`check` (outputs where asked,
// diagnostics on standard error, exit statuses), the language server
// (unsaved buffers, everything in memory), the compile report (records and
// diagnostics as data) and the fuzzer.
//
// A compilation reads and writes only through the request's file system, so
// a whole run can take place in memory, and it keeps all its state in its
// own compile context, so several compilations can run at once on separate
// threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/files.h"
#include "checks/checks.h"
#include "core/diagnostic.h"
#include "project/project.h"

namespace tavoc {

// A motion program, subroutine or the PLC program, with its record address.
struct ProgramSymbol {
    std::string name;  // lower case, as the compiler stores it; "plc_program" for the PLC program
    int address = 0;
    bool subroutine = false;
    bool plc = false;
};

struct CompileRequest {
    // The source file, named as the user gave it; read through `files`.
    std::string source;
    bool turbo = false;
    // Where `#include` names are looked for: the including file's directory
    // first, then the working directory (the names as written), then these
    // directories in order. `include_from_including_dir` false keeps the
    // compatible behaviour: the names as written only.
    std::vector<std::string> include_dirs;
    bool include_from_including_dir = true;
    // The macro library; used when it exists. Empty: hll/system.lib beside
    // the source, or else below the working directory, or else
    // `installed_library` when that exists (see resolve.h, which fills this
    // and the fields around it for the front ends).
    std::string macro_library;
    std::string installed_library;
    // The registry export with the controller options; empty: none.
    std::string options_file;
    // Where NAME.LOD and NAME.LST are written: a directory (empty: the
    // source's directory). With `write_outputs` false nothing is written to
    // the file system at all and the contents come back in the result.
    std::string output_dir;
    bool write_outputs = true;
    // Without `write_outputs`: return the download file and the listing in
    // the result, or let them go (a check needs only the diagnostics; on the
    // real file system they are then written to a private scratch directory,
    // so that memory stays flat however large the program).
    bool return_outputs = true;
    // The log: a file to write it to; empty keeps it in memory only.
    std::string log_file;
    // The files written (the download file and the listing of a good
    // compilation, the log of any) are held under no name of their own until
    // the end and then put in place together (or, when one of them cannot
    // be, none is). Given a set, compile() leaves them in it for the caller
    // to land with its own outputs (a depfile, a report); null: compile()
    // lands them itself. "-" as `log_file` is standard output.
    OutputSet* outputs = nullptr;
    // What the compilation reads and writes through. Null: the real file
    // system, relative names against the working directory.
    std::shared_ptr<FileSystem> files;
    // Keep every record with its statement in the result (the report).
    bool collect_records = false;
    // The project file governing the source (null: none): the checks read
    // its rule levels and axis limits.
    std::shared_ptr<const tavo::Project> project;
    // When it is set (by another thread), the compilation stops at the next
    // statement and its result is marked cancelled.
    const std::atomic<bool>* cancel = nullptr;
    // Run the checks with these settings beside pass 2 (null: no checks).
    // Findings of level error make a build fail like the compiler's errors.
    const checks::Settings* checks = nullptr;
    // Hands every record with its statement to this function as pass 2
    // writes it, without keeping it (an analysis of a program of any size).
    std::function<void(const RecordInfo&)> on_record;
    // Locate every diagnostic in the user's files and return it in the
    // result (the preparation stages then keep origin maps beside their
    // text, which costs time on large programs).
    bool collect_diagnostics = true;
    // Print each located diagnostic on standard error as it arises, in the
    // form editors and build tools read.
    bool print_diagnostics = false;
    // Warnings fail the compilation as errors do: the outputs are put in
    // place only when there is neither (--werror).
    bool warnings_are_errors = false;

    // The compatible driver's run. Everything is read and written in the
    // working directory (of `files`, else of the process) under the names
    // the classic command line gives: the source as typed (".HLL" appended
    // when it has no '.'), the download file, listing and working files named
    // after it up to its first '.', the log WINDOWS.TXT and the marker files.
    // `classic_flags` are the words after the source name, taken in order
    // ("/turbo" in any case; any other is logged and ignored); an empty
    // `source` is answered with the usage message. `output_dir`,
    // `write_outputs`, `return_outputs`, `log_file` and `turbo` do not apply.
    bool classic = false;
    std::vector<std::string> classic_flags;
};

struct CompileResult {
    // The compilation ran to its summary (false: a stop ended it early).
    bool finished = false;
    // The classic exit status: 0, or 255 after the error or warning limit or
    // a fatal error.
    int exit_code = 0;
    // It could not start: the source is missing or unreadable, or an output
    // could not be created or would overwrite an input (diagnostics say
    // which).
    bool failed = false;
    // The request's cancel flag stopped it.
    bool cancelled = false;
    int error_count = 0;
    int warning_count = 0;
    // Of the errors, the turbo pass's directive lines: they have no
    // instruction encoding, so the compiler counts each as an error (16);
    // the located diagnostics give them as notes.
    int turbo_directives = 0;
    int instructions = 0;  // records, the initial record not counted
    int program_size = 0;  // words
    uint32_t checksum = 0;
    std::vector<Diagnostic> diagnostics;
    // Every file the compilation read: the source, include files and the
    // macro library, as opened, in the order first read.
    std::vector<std::string> dependencies;
    // Names of the download file and the listing as written.
    std::string download_path;
    std::string listing_path;
    // Contents of the download file, the listing and the log.
    std::string download;
    std::string listing;
    std::string log;
    std::vector<ProgramSymbol> programs;
    std::vector<RecordInfo> records;  // with collect_records
    // What the checks found (with `checks`), in the order found.
    std::vector<checks::Finding> findings;
    int check_errors = 0;    // findings of level error
    int check_warnings = 0;  // findings of level warning
};

// Runs one compilation. Never throws for anything the input does.
CompileResult compile(const CompileRequest& request);

// Lands the outputs that a compilation left in `outputs` (with the caller's
// own), refusing any that is one of the compilation's inputs (the source,
// include files, the macro library, the options file) or another output;
// false, with `res` failed and a diagnostic saying why, when nothing landed.
bool land_outputs(OutputSet& outputs, const CompileRequest& req, CompileResult& res);

// The request of the compatible driver's command line (the arguments after
// the program's name, joined with blanks as its caller passes them): the
// first word is the source, the rest are flags. It reads the controller
// options from the registry export and locates diagnostics only for the
// terminal (none are collected).
CompileRequest classic_request(const std::string& command_line);

}  // namespace tavoc
