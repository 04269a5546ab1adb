// What a compilation reports as data: its diagnostics located in the user's
// own files, and its records with the statements they come from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavoc {

// `note` is also the level of the checks' findings that need no action (an
// unused subroutine).
enum class Severity { error, warning, fatal, note };

// A place in the user's files: the file as it was opened (empty: unknown),
// the line from 1 (0: none), the columns as 1-based byte offsets into that
// line (end exclusive; 0: no column), and the line itself.
struct Location {
    std::string file;
    int line = 0;
    int column = 0;
    int end_column = 0;
    std::string source_line;
};

// A further line about a diagnostic: a value it concerns ("New Acc. = ..."),
// the axis, a suggestion, the macro or definition the line came through.
struct Note {
    std::string text;
    Location where;  // no file: the diagnostic's own place (no line shown)
};

// One message of the compiler, located in the user's own files.
struct Diagnostic {
    Severity severity = Severity::error;
    // The error or warning number; -1 for messages that have none (a stop of
    // a preparation stage, an end-of-compile structure check).
    int number = -1;
    std::string text;  // "Syntax Error: missing )", without the listing's markup
    // Where: the user's file as it was opened (empty when unknown), the line
    // from 1 (0: the message belongs to no line), the columns as 1-based byte
    // offsets into that line (end exclusive; equal to column when no extent
    // is known; 0 when there is no column).
    std::string file;
    int line = 0;
    int column = 0;
    int end_column = 0;
    std::string source_line;  // the user's line, without its line end
    std::vector<Note> notes;  // in the order they are printed
    // The #include lines the file was included from, the innermost first.
    std::vector<Location> included_from;
    // The check that raised it, printed after the text as "[flag]" (empty
    // for the compiler's own numbered diagnostics).
    std::string flag;
    // The record the statement was compiling to (its address); 0 for
    // messages outside a statement.
    int record = 0;
};

// One instruction record as written, with the statement it came from
// (collected when the request asks for it).
struct RecordInfo {
    int address = 0;
    int opcode = 0;
    std::vector<uint16_t> words;
    std::string file;       // the user's file of the statement (empty: unknown)
    int line = 0;           // the user's line
    std::string statement;  // the prepared statement text as compiled (lower case)
};

}  // namespace tavoc
