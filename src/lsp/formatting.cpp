#include "lsp/formatting.h"

#include <memory>

#include "base/files.h"
#include "fmt/format.h"

namespace tavoc::lsp {

using nlohmann::json;

namespace {

json position_json(Position p) {
    return {{"line", p.line}, {"character", p.character}};
}

}  // namespace

json formatting_edits(const FormattingRequest& request) {
    auto files = std::make_shared<OverlayFileSystem>(std::make_shared<DiskFileSystem>());
    for (const auto& [path, text] : request.open_files) files->memory().add(path, text);
    // Compiled as the server compiles the document for its diagnostics.
    fmt::CheckSetup setup;
    setup.source = request.path;
    setup.files = files;
    std::string base = request.workspace.empty() ? parent_dir(request.path) : request.workspace;
    setup.macro_library = join_path(base, "hll/system.lib");
    if (!request.workspace.empty()) setup.include_dirs.push_back(request.workspace);

    fmt::FormatOptions options;
    if (request.range) {
        options.first_line = request.range->start.line;
        Position end = request.range->end;
        // A range that ends at the start of a line ends with the line before.
        options.last_line =
            end.character == 0 && end.line > options.first_line ? end.line - 1 : end.line;
    }
    fmt::FormatResult res = fmt::format_source(request.text, setup, options);
    json edits = json::array();
    if (!res.changed) return edits;

    // One edit over the lines between the unchanged ones at either end.
    const std::string& a = request.text;
    const std::string& b = res.text;
    size_t head = 0;
    for (size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i)
        if (a[i] == '\n') head = i + 1;
    size_t tail = 0;  // bytes of whole lines at the end that stay
    for (size_t i = 1;
         i <= a.size() - head && i <= b.size() - head && a[a.size() - i] == b[b.size() - i]; ++i) {
        size_t start = a.size() - i;
        if (start == head || a[start - 1] == '\n') tail = i;
    }
    LineIndex lines(a);
    Range r{lines.position(head), lines.position(a.size() - tail)};
    std::string replacement = b.substr(head, b.size() - tail - head);
    edits.push_back({{"range", {{"start", position_json(r.start)}, {"end", position_json(r.end)}}},
                     {"newText", latin1_to_utf8(replacement)}});
    return edits;
}

}  // namespace tavoc::lsp
