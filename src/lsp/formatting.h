// textDocument/formatting and textDocument/rangeFormatting: the document
// laid out by `tavo fmt`, with its guarantee checked against the files the
// editor has open (unsaved buffers included) and the disk.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "lsp/text.h"

namespace tavoc::lsp {

struct FormattingRequest {
    std::string path;  // the document's file
    std::string text;  // its bytes
    // Every open document by path (the document itself among them).
    std::map<std::string, std::string> open_files;
    std::string workspace;         // the workspace folder ("": none)
    const Range* range = nullptr;  // rangeFormatting: the lines to lay out
};

// The TextEdit list that turns the document into its formatted text: one
// edit over the lines that change, or none.
nlohmann::json formatting_edits(const FormattingRequest& request);

}  // namespace tavoc::lsp
