// One round of compiles for the open documents: which programs to compile
// so that every open file is checked as tavo build would check it (an
// include file in the program that includes it), and compiling them.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lsp/workspace.h"

namespace tavoc::lsp {

struct RoundInput {
    struct File {
        std::string uri;
        std::string path;
        std::string text;
        int version = 0;
    };
    std::vector<File> files;  // the open documents
    std::shared_ptr<const BuildContext> build;
    // Paths changed since the last round (edited, saved, changed on disk);
    // `everything` when what they are compiled with may have changed.
    std::set<std::string> changed;
    bool everything = true;
    Workspace::Results previous;
};

struct RoundOutput {
    bool cancelled = false;
    Workspace::Results results;  // by root path
};

// The programs whose compiles tell the diagnostics of `input`'s files.
// Every root is compiled again when a changed path is among its files,
// else its previous result is kept.
RoundOutput run_round(const RoundInput& input, DiskFiles& disk, WorkspaceIndex& index,
                      const std::atomic<bool>& cancel);

}  // namespace tavoc::lsp
