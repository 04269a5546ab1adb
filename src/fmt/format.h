// `tavo fmt`: the layout of fmt/layout.h with its guarantee measured.
//
// The guarantee: the download file compiled from the formatted text is
// byte for byte the one compiled from the original, in plain and turbo
// mode, with the macro library and without it, with the same diagnostics
// (numbers, texts and notes, in order) and the same turbo directives at the
// same records. It is not assumed from the layout's rules but checked by
// compiling both texts; a line whose new layout would change any of it is
// kept as written.
//
// When the original compiles to its end in a mode, the check compiles the
// whole file. When it stops there (a missing include file, a preparation
// stage that stops, the error limit), each changed line is checked on its
// own instead: the file's definitions, then the lines in a program of their
// own, original against formatted. A line that cannot be checked either way
// is kept as written; a file none of whose lines can be checked is left as
// it is, with a message.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fmt/layout.h"

namespace tavoc {
class FileSystem;
}

namespace tavoc::fmt {

// How the file is compiled for the check: as `tavo check` would compile it.
struct CheckSetup {
    // The file's name as the compiler is to open it (its include files are
    // looked for beside it); its text is the one given to format_source.
    std::string source;
    // Where include files and the macro library are read. Null: the disk.
    std::shared_ptr<FileSystem> files;
    std::vector<std::string> include_dirs;
    bool include_from_including_dir = true;
    std::string macro_library;  // empty: the compiler's default
    std::string options_file;   // the controller options; empty: none
    // Compilations run at once (0: one per processor, at most eight).
    int threads = 0;
};

struct FormatResult {
    std::string text;
    bool changed = false;
    // False: the file was left as it is because nothing of it could be
    // checked (`messages` says why).
    bool checked = true;
    // Lines the layout would change that are kept as written.
    int kept_lines = 0;
    std::vector<std::string> messages;
};

FormatResult format_source(std::string_view text, const CheckSetup& setup,
                           const FormatOptions& options = {});

}  // namespace tavoc::fmt
