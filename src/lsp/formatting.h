// textDocument/formatting and textDocument/rangeFormatting: the document
// laid out by `tavo fmt`, its guarantee checked as the server compiles the
// document (the open documents in front of the disk, its project file's
// include directories, macro library and options) and the project file's
// indent.
#pragma once

#include "lsp/protocol.h"
#include "lsp/workspace.h"

namespace tavoc::lsp {

// The TextEdit list that turns the document into its formatted text: one
// edit over the lines that change, or none. `range`: rangeFormatting (the
// lines of params.range only).
json formatting(Workspace& ws, const json& params, bool range);

}  // namespace tavoc::lsp
