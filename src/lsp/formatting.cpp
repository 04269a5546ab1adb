/*
 * Lays out an open document with the formatter and reduces the outcome to at most one text edit.
 * The open documents are overlaid twice: a probe rooted at "/" serves only to find the build's
 * working directory, and the overlay made for that directory feeds both the compile request and
 * the formatter's check. A request that cannot be built ends in a RequestError, so no edit is
 * computed.
 */
#include "lsp/formatting.h"

#include "fmt/format.h"

namespace tavoc::lsp {

json formatting(Workspace& ws, const json& params, bool range) {
    const Document& doc = ws.require(params);
    std::vector<std::pair<std::string, std::string>> open;
    for (const auto& [uri, d] : ws.documents()) open.emplace_back(d.path, d.text);
    auto probe = overlay_of(open, "/");
    auto files = overlay_of(open, ws.build().working_dir(*probe, doc.path));
    CompileRequest req;
    req.source = doc.path;
    req.files = files;
    tavo::ProjectError error;
    if (!ws.build().request_for(doc.path, files, req, error))
        throw RequestError{kRequestFailed, error.text()};

    fmt::CheckSetup setup;
    setup.source = req.source;
    setup.files = files;
    setup.include_dirs = req.include_dirs;
    setup.include_from_including_dir = req.include_from_including_dir;
    setup.macro_library = req.macro_library;
    setup.options_file = req.options_file;
    fmt::FormatOptions options;
    if (req.project) options.indent = req.project->format_indent();
    if (range) {
        Range r = range_from(params.at("range"));
        options.first_line = r.start.line;
        // A range that ends at the start of a line ends with the line before.
        options.last_line =
            r.end.character == 0 && r.end.line > r.start.line ? r.end.line - 1 : r.end.line;
    }
    fmt::FormatResult res = fmt::format_source(doc.text, setup, options);
    json edits = json::array();
    if (!res.changed) return edits;

    // One edit over the lines between the unchanged ones at either end.
    const std::string& a = doc.text;
    const std::string& b = res.text;
    size_t head = 0;
    for (size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i)
        if (a[i] == '\n') head = i + 1;
    size_t tail = 0;  // bytes of whole lines at the end that stay
    // Both bounds stop the tail from overlapping the head. From "x\nx\n" to "x\n", head is 2 and b
    // has nothing left, so tail stays 0 and the second line is deleted; without the bound the
    // length passed to substr would underflow.
    for (size_t i = 1;
         i <= a.size() - head && i <= b.size() - head && a[a.size() - i] == b[b.size() - i]; ++i) {
        size_t start = a.size() - i;
        if (start == head || a[start - 1] == '\n') tail = i;
    }
    Range r{doc.lines.position(head), doc.lines.position(a.size() - tail)};
    edits.push_back({{"range", to_json(r)},
                     {"newText", latin1_to_utf8(b.substr(head, b.size() - tail - head))}});
    return edits;
}

}  // namespace tavoc::lsp
