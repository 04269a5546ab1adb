// The project file, tavo.toml: what a directory of TAVO sources is built
// with (include directories, the macro library, the controller options,
// turbo mode, where the outputs go), the levels of the checks, the axes of
// the machine and the formatter's indent.
//
// A source is governed by the tavo.toml of its own directory or of the
// nearest directory above it, as Cargo.toml or .clang-format are found.
// Every key is optional; file names in it are relative to its directory.
// The clients (the command line, the language server, the checks, the
// formatter, the report) read the plain struct below and know no TOML.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavoc {
class FileSystem;
}

namespace tavo {

inline constexpr const char* kProjectFileName = "tavo.toml";
inline constexpr int kDefaultIndent = 4;

enum class RuleLevel { allow, warn, error };

// "allow", "warn", "error".
const char* rule_level_name(RuleLevel level);

// One axis of the machine, [axis.N]. Positions are in encoder counts,
// velocities in counts/s, accelerations in counts/s², jerks in counts/s³.
struct AxisSettings {
    std::optional<std::string> name;  // "X"
    std::optional<std::string> unit;  // a user unit for the report and hover ("mm")
    std::optional<double> counts_per_unit;
    std::optional<double> min_position;
    std::optional<double> max_position;
    std::optional<double> max_velocity;
    std::optional<double> max_acceleration;
    std::optional<double> max_jerk;
};

struct Project {
    // The project file as found or named, and its directory (relative when
    // it was found from a relative name). The file names below are already
    // taken against `dir`.
    std::string file;
    std::string dir;
    // include = [...]: directories searched for include files after the
    // including file's own (empty when the key is absent).
    std::vector<std::string> include;
    std::optional<std::string> library;  // the macro library
    std::optional<std::string> options;  // the controller options (a registry export)
    std::optional<std::string> output;   // where tavo build writes NAME.LOD and NAME.LST
    std::optional<bool> turbo;
    // [checks]: rule name -> level, as written (lower case).
    std::map<std::string, RuleLevel> checks;
    // [axis.1] .. [axis.4]: axes[0] is axis 1.
    std::array<AxisSettings, 4> axes;
    // [format] indent = N.
    std::optional<int> indent;

    int format_indent() const { return indent.value_or(kDefaultIndent); }
};

// A problem of a project file, at its line and column (from 1).
struct ProjectError {
    std::string file;
    int line = 0;
    int column = 0;
    std::string message;
    // "FILE:LINE:COL: error: MESSAGE" (without line and column when the
    // file could not be read at all).
    std::string text() const;
};

// Reads the project file `file` from the text `content`. False, with
// `error` set to the first problem, when the file is no valid project file.
bool parse_project(std::string_view content, const std::string& file, Project& out,
                   ProjectError& error);

// Reads and parses the project file `file`.
bool load_project(tavoc::FileSystem& fs, const std::string& file, Project& out,
                  ProjectError& error);

// The project file governing sources of directory `dir` ("" or "." for the
// working directory): tavo.toml in `dir` or in the nearest directory above
// it, named relative to `dir` as given; empty when there is none up to the
// root of the file system.
std::string find_project_file(tavoc::FileSystem& fs, const std::string& dir);

// The commented starter file that `tavo init` writes: every key, commented
// out, with what it does. It parses to an empty project.
std::string starter_project_text();

}  // namespace tavo
