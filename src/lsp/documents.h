// The documents the editor has open, as the server holds them.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lsp/outline.h"
#include "lsp/text.h"

namespace tavoc::lsp {

// One edit of a didChange message: the bytes of `range` in the text as the
// edits before it left it (the whole text when there is no range) become
// `text`.
struct TextChange {
    std::optional<Range> range;
    std::string text;
};

struct Document {
    std::string uri;
    std::string path;  // the file it stands for (normalised, absolute)
    std::string text;  // source bytes
    int version = 0;
    LineIndex lines;
    // The line `n` without its line end.
    std::string_view line(int n) const;
    // Applies the edits of one message in order, in one pass over the text:
    // an editor's multi-cursor edit or replace-all sends thousands at once.
    void apply(std::vector<TextChange> changes);
    const Outline& outline() const;

  private:
    mutable std::shared_ptr<Outline> outline_;  // computed when first asked
};

// The path a document URI stands for: its file, or, for URIs of no file
// ("untitled:1"), a name of its own in a directory that does not exist.
std::string document_path(const std::string& uri);

}  // namespace tavoc::lsp
