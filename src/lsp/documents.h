// The documents the editor has open, as the server holds them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lsp/outline.h"
#include "lsp/text.h"

namespace tavoc::lsp {

struct Document {
    std::string uri;
    std::string path;  // the file it stands for (normalised, absolute)
    std::string text;  // source bytes
    int version = 0;
    LineIndex lines;
    // The line `n` without its line end.
    std::string_view line(int n) const;
    // Replaces the bytes of `range` (the whole text when null) by `text`.
    void change(const Range* range, const std::string& new_text);
    const Outline& outline() const;

  private:
    mutable std::shared_ptr<Outline> outline_;  // computed when first asked
};

// The path a document URI stands for: its file, or, for URIs of no file
// ("untitled:1"), a name of its own in a directory that does not exist.
std::string document_path(const std::string& uri);

}  // namespace tavoc::lsp
