// The compile context: every piece of state of one compiler run.
//
// compile() creates one object of this type for each run and hands it
// explicitly to every stage and statement handler, so that the compiler
// keeps no global mutable state and any stage can be driven from a test.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "core/diagnostic.h"
#include "core/record_sink.h"
#include "lod/lod.h"

namespace tavoc {

// The compiler version the download header and the log's banner carry (the
// header's field is the download format's, lod/lod.h).
inline constexpr uint16_t kCompilerVersionMajor = lod::kVersionMajor;
inline constexpr uint16_t kCompilerVersionMinor = lod::kVersionMinor;

// Longest piece of a text line that one read delivers.
inline constexpr int kLinePiece = 255;

// Where a prepared line came from in the user's own files.
struct Origin {
    uint32_t file = 0;    // index into CompileContext::origin_files, from 1; 0: unknown
    uint32_t line = 0;    // from 1
    uint64_t offset = 0;  // byte offset of the line in that file
    // A line of a macro body: index into CompileContext::macro_lines, from
    // 1; 0: the line is the user's own (the call's line for a body line).
    uint32_t expansion = 0;
    uint32_t flags = 0;  // kOriginTurboDirective
};

// A line the turbo pass inserted (a directive), placed at the line whose
// register it names.
inline constexpr uint32_t kOriginTurboDirective = 1;

// One body line of a library macro, for the note of an expansion.
struct MacroLine {
    std::string macro;    // the macro's name
    uint32_t file = 0;    // the library, index into origin_files from 1
    uint32_t line = 0;    // the body line's line in the library, from 1
    uint64_t offset = 0;  // and its byte offset there
};

// A definition, for the located diagnostics of the lines that use it.
struct DefinitionPlace {
    std::string name, text;
    Origin origin;  // the #define line
};

// A token of the prepared line being compiled: its first column (tabs
// expanded, from 1; 0: none) and its length.
struct TokenPlace {
    int column = 0;
    int length = 0;
};

// What a located diagnostic is about when that is not the token just read:
// a statement that checks its values after reading them names the one a
// message concerns (and, for per-axis values, the axis). The listing and the
// log keep their caret.
struct About {
    TokenPlace token;
    int axis = 0;  // 1 to 4; 0: none
};

// A statement remembered for the located end-of-compile checks: its line's
// origin and its keyword.
struct StatementPlace {
    Origin origin;
    std::string keyword;  // lower case, as prepared
    int occurrence = 0;   // which occurrence of the keyword in its prepared line, from 0
};

// The line the compile passes are reading and the place in it: what the
// listing echoes, what diagnostics point at and what a collected record
// names as its statement. The tokenizer keeps it current.
struct SourceLine {
    char text[kLinePiece + 2] = {};  // the last line piece read, as read
    int length = 0;                  // its bytes (a NUL byte is a character like any other)
    int number = 0;                  // of the prepared text, from 1
    // Column of the character just read, from 1 (tabs advance to the next
    // multiple of 8).
    int column = 0;
    Origin origin;  // where the line came from (from the preparation stages' map)
};

// The instruction that the statement being compiled produces.
struct Instruction {
    int hllcode = 0;
    int args[100] = {};  // args[0] is the word count, args[1..99] the words

    int arg_count() const { return args[0]; }
    void set_arg_count(int n) { args[0] = n; }
    // Sets word k (1..99); words outside the record are never written.
    void set(int k, int value) {
        if (k >= 1 && k <= 99) args[k] = value;
    }
    int get(int k) const { return (k >= 1 && k <= 99) ? args[k] : 0; }
};

inline constexpr int kMaxArgs = 99;

// The macro library below the working directory, named in full as the log
// names it.
std::string working_dir_library();

struct CompileContext {
    // --- files -------------------------------------------------------------
    // Everything the run reads and writes goes through here: the working
    // directory unless a client of the compile API gives another.
    std::shared_ptr<FileSystem> fs_owner = std::make_shared<DiskFileSystem>();
    FileSystem* fs = fs_owner.get();
    std::string log_name = "WINDOWS.TXT";
    std::string marker_dir;  // prefix of the marker file names ("" or "DIR/")
    FILE* log = nullptr;
    FILE* source = nullptr;
    // Its buffer, given before its first read: a large block at a time.
    // (Freed only with the context, after close_all.)
    std::unique_ptr<char[]> source_buffer;
    FILE* temp = nullptr;           // temporary file while a stage has it open
    FILE* aux = nullptr;            // a stage's second file (intermediate, library, include)
    FILE* compile_input = nullptr;  // .TMP or .TRB during the compile passes
    // Its buffer: both passes read the whole prepared text, and the default
    // buffer of a few kilobytes costs a read call for every few dozen lines.
    // (Freed only with the context, after close_all.)
    std::unique_ptr<char[]> compile_input_buffer;
    FILE* listing = nullptr;
    FILE* download = nullptr;
    std::vector<FILE*> extra_files;  // further files a stage keeps open (nested includes)

    std::string source_name;  // as typed, ".HLL" appended when it has no '.'
    std::string source_path;  // the file actually opened (case-insensitive match)
    std::string base_name;
    std::string download_name;
    std::string listing_name;
    std::string temp_name;
    std::string turbo_name;
    std::string intermediate_name;  // base name + ".TM1"
    // A random part of the names of the chain's passing files, so that they
    // never take a name a user's file may have (they are created exclusively
    // as well).
    std::string passing_tag;
    std::string date_text;  // 24 characters and a line feed

    // --- options -----------------------------------------------------------
    bool turbo_mode = false;
    bool output_enabled = false;
    double time_factor = 1.0;
    double position_factor = 1.0;
    uint16_t version_major = kCompilerVersionMajor;
    uint16_t version_minor = kCompilerVersionMinor;
    std::string options_file;  // registry export holding Acc4 and IOExp
    // The options as the run read them: once, at the first statement that
    // asks, so that both passes see the same values.
    bool controller_options_read = false;
    int32_t controller_acc4 = 0;
    int32_t controller_ioexp = 0;
    std::string macro_library = working_dir_library();
    // Where include names are looked for besides the name as written: the
    // including file's directory first (when set), then these directories.
    bool include_from_including_dir = false;
    std::vector<std::string> include_dirs;
    // Pass 2's workers (0: one for each core the run may use, at most four;
    // negative: pass 2 in one go) and the lines of a range (0: the default).
    int pass2_workers = 0;
    int pass2_range_lines = 0;

    // --- the line being read and the current statement ---------------------
    SourceLine line;
    Instruction cur;
    // Records written so far (pass 2) or counted (pass 1), the initial
    // record included: the address of the record being compiled.
    int instruction_counter = 0;

    // --- diagnostics -------------------------------------------------------
    int error_count = 0;
    int warning_count = 0;

    // --- outputs of pass 2 ------------------------------------------------
    // Every record goes to each of `record_sinks` in turn: the listing, the
    // download file and, for a client that asked for them, the collector.
    ListingOutput listing_out;
    DownloadOutput download_out;
    RecordCollector collector;
    RecordSink* record_sinks[3] = {&listing_out, &download_out, nullptr};
    int record_sink_count = 2;
    // The address of the next record, as the listing shows it beside every
    // source line and record.
    int listing_address = 0;
    // Writes full blocks to their streams while the pass formats the next.
    class OutputThread;
    std::shared_ptr<OutputThread> output_thread;

    // Set by another thread when the result is no longer wanted (a newer
    // edit in the language server): the run stops at the next statement.
    const std::atomic<bool>* cancel = nullptr;

    // --- origins of prepared lines (terminal diagnostics) -------------------
    FILE* origin_map = nullptr;             // map of the current temporary file
    FILE* origin_map_next = nullptr;        // map a preparation stage is writing
    std::vector<std::string> origin_files;  // user files named by the map
    // For each of them, the #include line it was included from (no file for
    // the source itself and the macro library): each inclusion has its own
    // entry, so that its chain can be told.
    std::vector<Origin> origin_included_from;
    std::vector<MacroLine> macro_lines;              // lines of macro bodies
    std::vector<DefinitionPlace> definition_places;  // the #define lines
    // What the message being reported is about, when a handler says so
    // (cleared at every statement).
    About about;
    bool terminal_diagnostics = false;  // also report on standard error
    std::string last_stage_message;     // what a preparation stop logged
    Origin stop_origin;                 // the line that caused a preparation stop

    // --- what a client of the compile API collects (null: nothing) ----------
    std::vector<Diagnostic>* diagnostics = nullptr;
    // The preparation stages run one after another through their working
    // files instead of as one chain (the chain gives the same files; tests
    // compare the two).
    bool staged_preparation = false;
    // Set while the chain runs: a stage that stops only ends the chain.
    bool in_preparation_chain = false;
    std::vector<std::string>* dependencies = nullptr;

    // Closes every open file (log last, so it holds every message).
    void close_all();
};

// Writes a fixed text to the log.
void log_printf(CompileContext& ctx, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Writes bytes to the log as they are (a source line echoed with the NUL
// bytes it may hold).
void log_text(CompileContext& ctx, std::string_view text);

}  // namespace tavoc
