/*
 * Keeps an open document's text, its line index and its outline in step: an edit rebuilds the
 * index at once, while the outline is dropped and scanned again when next asked for.
 */
#include "lsp/documents.h"

namespace tavoc::lsp {

std::string_view Document::line(int n) const {
    if (n < 0 || n >= lines.line_count()) return {};
    size_t a = lines.line_start(n);
    size_t b = lines.line_end(n);
    return std::string_view(text).substr(a, b > a ? b - a : 0);
}

void Document::change(const Range* range, const std::string& new_text) {
    if (range == nullptr) {
        text = new_text;
    } else {
        // Both offsets come from the index of the old text, so they must be taken before the
        // replacement.
        size_t a = lines.offset(range->start);
        size_t b = lines.offset(range->end);
        if (b < a) std::swap(a, b);
        text.replace(a, b - a, new_text);
    }
    lines = LineIndex(text);
    outline_.reset();
}

const Outline& Document::outline() const {
    if (!outline_) outline_ = std::make_shared<Outline>(scan_outline(text));
    return *outline_;
}

std::string document_path(const std::string& uri) {
    std::string path = uri_to_path(uri);
    // A URI that gives no absolute path gets a flattened name: `untitled:1` ends in `untitled_1`.
    if (!path.empty() && path[0] == '/') return path;
    std::string name;
    for (char c : uri) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '.' || c == '_' || c == '-';
        name.push_back(plain ? c : '_');
    }
    return "/nonexistent-tavo-documents/" + name;
}

}  // namespace tavoc::lsp
