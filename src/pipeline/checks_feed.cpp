#include "pipeline/checks_feed.h"

#include <algorithm>
#include <cstring>

#include "core/terminal.h"

namespace tavoc {

ChecksFeed::ChecksFeed(const checks::Settings& settings, const PassContext& ctx)
    : ctx_(ctx), analysis_(settings, *this) {}

void ChecksFeed::begin(const PassContext& ctx) {
    begun_ = true;
    // The label table of pass 1 is complete when pass 2 starts.
    std::vector<checks::ProgramInfo> programs;
    const ProgramState& p = ctx.programs;
    for (int i = 0; i < p.pass1_label_count && i < kMaxPrograms; ++i) {
        const ProgramLabel& l = p.labels[i];
        programs.push_back({l.name, l.address, l.subroutine, strcmp(l.name, "plc_program") == 0});
    }
    analysis_.begin(std::move(programs));
}

void ChecksFeed::statement(const PassContext& ctx, const StatementEvent& e) {
    if (!begun_) begin(ctx);
    const Lexer& lx = ctx.lex;
    // Filled field by field: clearing the whole statement first costs more
    // than the rest of this function.
    checks::Statement& s = statement_;
    s.keyword = e.keyword;
    s.address = e.address;
    s.failed = e.failed;
    s.opcode = e.wrote ? ctx.cur.hllcode & 0xFF : 0;
    s.words = e.wrote ? ctx.cur.args + 1 : nullptr;
    s.word_count = e.wrote ? std::min(std::max(ctx.cur.arg_count(), 0), kMaxArgs) : 0;
    s.label = {};
    const SourceLine& line = ctx.line;
    size_t len =
        static_cast<size_t>(std::clamp(line.length, 0, static_cast<int>(sizeof line.text) - 1));
    while (len > 0 && (line.text[len - 1] == '\n' || line.text[len - 1] == '\r')) --len;
    s.text = std::string_view(line.text, len);
    const int n = static_cast<int>(len);
    s.line_number = e.line_number;
    if (line.number == e.line_number) {
        s.start = std::clamp(e.start, 0, n);
        s.end = std::clamp(lx.pos - 1, s.start, n);
        if (lx.current_char == '\n' || lx.current_char == '\r') s.end = n;
    } else {
        // The statement went on over a line break: the line it ends on.
        s.start = 0;
        s.end = n;
    }
    if (e.keyword == KW_LABEL_DEF || e.keyword == KW_PLC_PROGRAM) name_label(ctx, e.keyword);
    s.place = {line.origin.file, line.origin.line, line.origin.offset};
    analysis_.statement(s);
}

// A program label: its name, and the name's place as the statement's. Out of
// line, so that the other statements' path saves no registers for it.
__attribute__((noinline)) void ChecksFeed::name_label(const PassContext& ctx, int keyword) {
    checks::Statement& s = statement_;
    s.label = keyword == KW_PLC_PROGRAM ? std::string_view("plc_program")
                                        : std::string_view(ctx.lex.token_word);
    const int n = static_cast<int>(s.text.size());
    const size_t at = s.text.find(s.label);
    s.start = at == std::string_view::npos ? 0 : static_cast<int>(at);
    s.end = std::min(n, s.start + static_cast<int>(s.label.size()) + 1);
}

std::string ChecksFeed::file_name(uint32_t file) const {
    if (file == 0 || file > ctx_.origin_files.size())
        return ctx_.source_path.empty() ? ctx_.source_name : ctx_.source_path;
    return ctx_.origin_files[file - 1];
}

bool ChecksFeed::user_line(const checks::Place& place, std::string& out) const {
    Origin o;
    o.file = place.file;
    o.line = place.line;
    o.offset = place.offset;
    return tavoc::user_line(ctx_, o, out);
}

std::vector<checks::Finding> ChecksFeed::finish() {
    if (!begun_) begin(ctx_);
    return analysis_.finish();
}

}  // namespace tavoc
