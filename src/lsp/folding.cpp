// Folding ranges: programs from their label to their END, IF and WHILE
// blocks, and runs of comment lines.
#include "lsp/features.h"
#include "lsp/positions.h"

namespace tavoc::lsp {

// Takes the programs from the outline, then finds blocks and comment runs in one pass over the
// lines. A block keyword counts only as the first word of its line. Closers without an opener are
// ignored, and blocks still open at the end give no range.
json folding_ranges(Workspace& ws, const json& params) {
    const Document& doc = ws.require(params);
    json out = json::array();
    auto fold = [&](int start, int end, const char* kind) {
        // A range needs two lines, so a lone comment line gives none.
        if (end <= start) return;
        json r = {{"startLine", start}, {"endLine", end}};
        if (kind) r["kind"] = kind;
        out.push_back(r);
    };
    for (const ProgramInfo& p : doc.outline().programs)
        fold(p.label.start.line, p.extent.end.line, "region");
    // Separate stacks of opening lines: a WEND closes the latest WHILE whatever IFs are open.
    std::vector<int> ifs, whiles;
    int comment_start = -1;
    const int count = doc.lines.line_count();
    for (int n = 0; n < count; ++n) {
        std::string_view line = doc.line(n);
        size_t first = line.find_first_not_of(" \t\r");
        bool comment = first != std::string_view::npos && line[first] == ';';
        if (comment && comment_start < 0) comment_start = n;
        if (!comment && comment_start >= 0) {
            fold(comment_start, n - 1, "comment");
            comment_start = -1;
        }
        std::vector<LineToken> tokens = line_tokens(line);
        if (tokens.empty() || tokens[0].kind != LineToken::word) continue;
        std::string word = lower(token_text(line, tokens[0]));
        if (word == "if") {
            ifs.push_back(n);
        } else if (word == "else" && !ifs.empty()) {
            // The IF part folds up to the line before ELSE; the ELSE part on.
            fold(ifs.back(), n - 1, nullptr);
            // ELSE takes the IF's place on the stack: IF on 10, ELSE on 14 and ENDIF on 20 fold as
            // 10 to 13 and 14 to 19.
            ifs.back() = n;
        } else if (word == "endif" && !ifs.empty()) {
            fold(ifs.back(), n - 1, nullptr);
            ifs.pop_back();
        } else if (word == "while") {
            whiles.push_back(n);
        } else if (word == "wend" && !whiles.empty()) {
            fold(whiles.back(), n - 1, nullptr);
            whiles.pop_back();
        }
    }
    // A run reaching the last line has no later line to end it.
    if (comment_start >= 0) fold(comment_start, count - 1, "comment");
    return out;
}

}  // namespace tavoc::lsp
