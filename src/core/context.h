// The compile context: every piece of state of one compiler run.
//
// One object of this type is created by run_compiler and handed explicitly to
// every stage and statement handler, so that the compiler keeps no global
// mutable state and any stage can be driven from a test.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/files.h"
#include "core/diagnostic.h"

namespace tavoc {

// Thrown to end the run early (the controller-compiler's "end the process").
// run_compiler catches it after every open file has been closed, removes the
// files named in `delete_files` and returns `exit_code`.
struct StopRun {
    int exit_code = 0;
    std::vector<std::string> delete_files;
};

// Exit status of the stops that end "with -1".
inline constexpr int kExitAbort = 255;

// Token codes produced by the tokenizer itself; keyword codes live in
// lexer/keywords.h.
enum TokenCode : int {
    TK_NUMBER = 2,
    TK_STRING = 3,
    TK_COMMA = 4,
    TK_LPAREN = 5,
    TK_RPAREN = 6,
    TK_MINUS = 7,
    TK_PLUS = 8,
    TK_ASSIGN = 9,
    TK_SLASH = 10,
    TK_GREATER = 11,
    TK_LESS = 12,
    TK_EQUAL = 13,
    TK_GREATER_EQ = 14,
    TK_LESS_EQ = 15,
    TK_NOT_EQUAL = 16,
    TK_END = 17,
    TK_ERROR = 18,
    TK_AMPERSAND = 32,
    TK_BAR = 33,
    TK_TILDE = 34,
};

// Character that marks the end of the compile input.
inline constexpr int kEndChar = 127;

// Longest piece of a text line that one read delivers.
inline constexpr int kLinePiece = 255;

// Where a prepared line came from in the user's own files.
struct Origin {
    uint32_t file = 0;    // index into CompileContext::origin_files, from 1; 0: unknown
    uint32_t line = 0;    // from 1
    uint64_t offset = 0;  // byte offset of the line in that file
};

// State of the character reader and tokenizer.
struct Lexer {
    FILE* input = nullptr;  // the compile input being read (not owned)

    char line_text[kLinePiece + 2] = {};  // last line read, as read
    int line_len = 0;
    // A line holding a NUL byte is echoed through this copy (see echo_text).
    bool line_has_nul = false;
    std::string line_echo;
    int pos = 0;       // next character of the working line
    int work_len = 0;  // length of the working line (0 = fetch a new one)
    bool at_eof = false;

    int current_char = ' ';
    int column = 0;
    int source_line_number = 0;

    int token_code = 0;
    char token_text[kLinePiece + 1] = {};
    int token_len = 0;
    char token_word[kLinePiece + 1] = {};
    double token_value = 0.0;
    bool token_is_hex = false;

    // Origin of the line being read (from the preparation stages' map).
    Origin origin;
    bool origin_line_start = true;

    // Label-reference mode (program labels named by call, run_m_program...)
    bool label_reference_mode = false;
    int label_ref_address = 0;
    bool label_ref_subroutine = false;
};

// The last line read as the listing and the log echo it.
inline const char* echo_line(const Lexer& lx) {
    return lx.line_has_nul ? lx.line_echo.c_str() : lx.line_text;
}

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

// IF/ELSE/WHILE bookkeeping: stacks used in pass 1, arrays read in pass 2.
struct BlockEntry {
    int sequence = 0;
    int address = 0;
    int kind = 0;
    int offset = 0;
};

inline constexpr int kBlockStackSize = 256;
inline constexpr int kBlockArraySize = 1024;

struct BlockStack {
    BlockEntry entries[kBlockStackSize];
    int depth = 0;
};

struct BlockState {
    BlockStack if_stack, else_stack, while_stack;
    BlockEntry if_array[kBlockArraySize];
    BlockEntry else_array[kBlockArraySize];
    BlockEntry while_array[kBlockArraySize];
    int if_count = 0, else_count = 0, endif_count = 0, while_count = 0, wend_count = 0;
};

// Program label table, filled in pass 1 and read in pass 2.
inline constexpr int kMaxPrograms = 99;
inline constexpr int kMaxLabelLength = 21;

struct ProgramLabel {
    char name[kMaxLabelLength + 1] = {};
    int address = 0;
    bool subroutine = false;
};

struct ProgramState {
    ProgramLabel labels[kMaxPrograms];
    int label_count = 0;        // labels defined so far in this pass
    int pass1_label_count = 0;  // retained for the look-ups of pass 2
    int end_count = 0;
    char pass2_names[kMaxPrograms][kMaxLabelLength + 1] = {};
    int plc_address = -1;
};

// Where the blocks and programs of pass 2 open, so that the end-of-compile
// checks can point at an unmatched one (kept only where diagnostics are
// located): the IF and WHILE statements not yet closed, the first closing
// statement that found nothing open, the last program label defined.
struct StructureOrigins {
    std::vector<Origin> open_ifs, open_whiles;
    Origin stray_endif, stray_else, stray_wend;
    Origin last_label;
};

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
    std::string date_text;          // 24 characters and a line feed

    // --- options -----------------------------------------------------------
    bool turbo_mode = false;
    bool output_enabled = false;
    double time_factor = 1.0;
    double position_factor = 1.0;
    uint16_t version_major = 5;
    uint16_t version_minor = 0;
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

    // --- lexer and current statement --------------------------------------
    Lexer lex;
    Instruction cur;
    int instruction_counter = 0;
    bool in_plc_program = false;
    int turbo_input = 0;

    // --- diagnostics -------------------------------------------------------
    int error_count = 0;
    int warning_count = 0;

    // --- download file and listing ----------------------------------------
    uint8_t header[50] = {};
    uint32_t checksum = 0;
    int program_size = 0;
    int listing_address = 0;
    int listing_page = 0;
    int line_on_page = 0;
    // Listing and download bytes formatted by a compile pass and not yet
    // handed to their streams (driver/output.cpp writes them in blocks).
    struct PendingBytes {
        std::unique_ptr<char[]> bytes;
        size_t used = 0;
        FILE* file = nullptr;  // the stream collected for; null: written at once
        int full_blocks = 0;   // blocks filled since collecting began
    };
    PendingBytes pending_listing, pending_download;
    // Writes full blocks to their streams while the pass formats the next.
    class OutputThread;
    std::shared_ptr<OutputThread> output_thread;

    // Set by another thread when the result is no longer wanted (a newer
    // edit in the language server): the run stops at the next statement.
    const std::atomic<bool>* cancel = nullptr;

    // --- blocks and programs ----------------------------------------------
    BlockState blocks;
    ProgramState programs;
    StructureOrigins structure;

    // --- origins of prepared lines (terminal diagnostics) -------------------
    FILE* origin_map = nullptr;             // map of the current temporary file
    FILE* origin_map_next = nullptr;        // map a preparation stage is writing
    std::vector<std::string> origin_files;  // user files named by the map
    bool terminal_diagnostics = false;      // also report on standard error
    std::string last_stage_message;         // what a preparation stop logged
    Origin stop_origin;                     // the line that caused a preparation stop

    // --- what a client of the compile API collects (null: nothing) ----------
    std::vector<Diagnostic>* diagnostics = nullptr;
    // The preparation stages run one after another through their working
    // files instead of as one chain (the chain gives the same files; tests
    // compare the two).
    bool staged_preparation = false;
    // Set while the chain runs: a stage that stops only ends the chain.
    bool in_preparation_chain = false;
    std::vector<std::string>* dependencies = nullptr;
    std::vector<RecordInfo>* records = nullptr;

    // Closes every open file (log last, so it holds every message).
    void close_all();
};

// printf-style writing to a file that may be null (nothing happens then).
void file_printf(FILE* f, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Writes a fixed text to the log.
void log_printf(CompileContext& ctx, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

}  // namespace tavoc
