// What a source is compiled with: its include directories, macro library,
// controller options, turbo mode and output directory, found in one place
// for every front end (tavo build, check and report, the language server).
//
// In order: what the front end was told (the command line, an editor's
// settings), then the project file governing the source, then the defaults.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/files.h"
#include "checks/checks.h"
#include "pipeline/compile.h"
#include "project/project.h"

namespace tavoc {

// What the front end was told beside the source; unset fields fall back to
// the project file, then to the defaults.
struct BuildSettings {
    // -I: searched before the project file's include directories.
    std::vector<std::string> include_dirs;
    std::optional<std::string> macro_library;  // --library
    std::optional<std::string> options_file;   // --options
    std::optional<std::string> output_dir;     // -o of tavo build
    std::optional<bool> turbo;                 // --turbo
    // --project FILE names the project file; empty: the one governing the
    // source's directory. --no-project reads none.
    std::string project_file;
    bool no_project = false;
    // The macro library of an installation, used when nothing names one and
    // none stands beside the source or below the working directory.
    std::string installed_library;
};

// The macro library of a source that nobody names one for: hll/system.lib
// beside the source, else below the working directory (of `fs`), else
// `installed` when that one exists and the other does not.
std::string default_macro_library(FileSystem& fs, const std::string& source,
                                  const std::string& installed = {});

// Fills `request` (whose `source` and `files` are set) with the include
// directories, macro library, options file, turbo mode, output directory
// and project of its source; with `checks`, fills the rule levels and axis
// limits the command line left unset from the project file and points the
// request's checks at them. False, with `error` set, when the project file
// cannot be read or is invalid.
bool resolve_build(const BuildSettings& settings, CompileRequest& request,
                   tavo::ProjectError& error, checks::Settings* checks = nullptr);

}  // namespace tavoc
