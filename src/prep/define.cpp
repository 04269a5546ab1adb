// #define substitution. The temporary file is first copied to the
// intermediate file in lower case with comments cut off, checking that every
// definition stands at the top; then the definitions are collected from the
// intermediate file and every later occurrence of a defined name, as a whole
// token, is replaced while the text is copied back.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/textio.h"
#include "core/origins.h"
#include "core/stop.h"
#include "core/terminal.h"
#include "prep/pieces.h"
#include "prep/prep.h"
#include "prep/text.h"

namespace tavoc {

namespace {

inline constexpr int kMaxDefines = 256;
inline constexpr size_t kMaxDefineText = 60;

// Separators of the tokens that a definition replaces.
inline constexpr CharSet kSubstSeparators(" =~-+*/&()<>,!\n\t");

struct Definition {
    std::string name;
    std::string replacement;
};

// Takes the next token of `s` from `pos` on, strtok-like: leading separators
// are skipped and the separator that ends the token is consumed.
bool next_word(std::string_view s, size_t& pos, std::string_view seps, std::string_view& word) {
    while (pos < s.size() && seps.find(s[pos]) != std::string_view::npos) ++pos;
    if (pos >= s.size()) return false;
    size_t start = pos;
    while (pos < s.size() && seps.find(s[pos]) == std::string_view::npos) ++pos;
    word = s.substr(start, pos - start);
    if (pos < s.size()) ++pos;
    return true;
}

class DefineTable {
  public:
    explicit DefineTable(CompileContext& ctx) : ctx_(ctx) {}

    bool empty() const { return defs_.empty(); }

    // Parses one definition line (already lower case) and enters it; the
    // located diagnostics of the lines that use it name its origin.
    void add(std::string_view line, const Origin& origin) {
        size_t pos = 0;
        std::string_view keyword, name, replacement, extra;
        if (!next_word(line, pos, " \t\n", keyword) || keyword != "#define") illegal(line);
        if (!next_word(line, pos, " -+(),\n\t", name)) illegal(line);
        if (name.size() > kMaxDefineText) too_long(line);
        if (!next_word(line, pos, " \n\t", replacement)) illegal(line);
        if (replacement.size() > kMaxDefineText) too_long(line);
        if (next_word(line, pos, " \t", extra)) illegal(line);
        if (static_cast<int>(defs_.size()) >= kMaxDefines) {
            log_printf(ctx_, "ERROR: Too many #define statements.\n");
            log_printf(ctx_, "       Only 256 #define statements are allowed.\n");
            stop(ctx_);
        }
        int index = static_cast<int>(defs_.size());
        defs_.push_back({std::string(name), std::string(replacement)});
        if (locating(ctx_))
            ctx_.definition_places.push_back({std::string(name), std::string(replacement), origin});
        by_name_[std::string(name)].push_back(index);
        names_.add(name);
    }

    // Applies every definition, in definition order, to one line. A token
    // replaced by definition i is followed by the tokens of its replacement,
    // which only the definitions after i see: the same result as applying
    // each definition in turn to the whole line, in one walk over it.
    void substitute(std::string_view line, std::string& out) {
        out.clear();
        line_ = line;
        expand_text(line, 0, out);
    }

    [[noreturn]] static void stop(CompileContext& ctx) {
        stop_on_file_error(ctx, {ctx.temp_name, ctx.intermediate_name});
    }

  private:
    // Text that is no defined name is copied in one piece, up to the next
    // token that is replaced.
    void expand_text(std::string_view text, int first_def, std::string& out) {
        size_t copied = 0;
        size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && kSubstSeparators.has(text[i])) ++i;
            size_t start = i;
            while (i < text.size() && !kSubstSeparators.has(text[i])) ++i;
            if (i == start) break;
            int use = definition_of(text.substr(start, i - start), first_def);
            if (use < 0) continue;
            append(out, text.substr(copied, start - copied));
            expand_text(defs_[static_cast<size_t>(use)].replacement, use + 1, out);
            copied = i;
        }
        append(out, text.substr(copied));
    }

    // The first definition from `first_def` on that replaces `token`; -1
    // when none does.
    int definition_of(std::string_view token, int first_def) const {
        // Most tokens are no name at all: their length and first byte rule
        // them out before the table is searched.
        if (!names_.may_be_name(token)) return -1;
        auto it = by_name_.find(token);
        if (it == by_name_.end()) return -1;
        const std::vector<int>& uses = it->second;
        auto use = std::lower_bound(uses.begin(), uses.end(), first_def);
        return use == uses.end() ? -1 : *use;
    }

    void append(std::string& out, std::string_view text) {
        if (out.size() + text.size() > kMaxExpandedLine) {
            log_printf(ctx_, "\n");
            log_text(ctx_, line_);
            log_printf(ctx_, "ERROR: Line too long after #define substitution.\n");
            stop(ctx_);
        }
        out.append(text);
    }

    [[noreturn]] void too_long(std::string_view line) {
        log_printf(ctx_, "\n");
        log_text(ctx_, line);
        log_printf(ctx_, "ERROR: Too many characters in #define string.\n");
        stop(ctx_);
    }

    [[noreturn]] void illegal(std::string_view line) {
        log_printf(ctx_, "\n");
        log_text(ctx_, line);
        log_printf(ctx_, "ERROR: Illegal #define statement\n");
        log_printf(ctx_, "       All #define statements should have the\n");
        log_printf(ctx_, "         following format:\n\n");
        log_printf(ctx_, "       #define STRING1 STRING2\n\n");
        log_printf(ctx_, "       where STRING2 will replace all instances of\n");
        log_printf(ctx_, "       STRING1 in the TAVO file before it is compiled\n");
        stop(ctx_);
    }

    CompileContext& ctx_;
    std::vector<Definition> defs_;
    std::unordered_map<std::string, std::vector<int>, StringHash, std::equal_to<>> by_name_;
    std::string_view line_;
    NameFilter names_;
};

bool only_blanks(std::string_view s) {
    return s.find_first_not_of(" \t\n") == std::string_view::npos;
}

// Lower case, comments cut off at the first ';', and the check that the
// definitions stand together at the top, one piece at a time. Every physical
// line gives exactly one line (a comment cut off ends its line), so the
// lines written keep the origins of the lines read.
class Normaliser {
  public:
    Normaliser(CompileContext& ctx, TextSink& out) : ctx_(ctx), out_(out) {}

    void piece(const char* line, size_t len, const Origin& origin) {
        bool line_ends = line[len - 1] == '\n';
        if (in_comment_) {
            in_comment_ = !line_ends;
            return;
        }
        // Lower-cased up to the comment.
        const void* semicolon = memchr(line, ';', len);
        bool cut = semicolon != nullptr;
        size_t n = cut ? static_cast<size_t>(static_cast<const char*>(semicolon) - line) : len;
        memcpy(copy_, line, n);
        lower_in_place(copy_, n);
        if (cut) {
            copy_[n++] = '\n';
            in_comment_ = !line_ends;
        }
        std::string_view text(copy_, n);
        out_.set_origin(origin);
        out_.write(text);
        wrote_cr_ = wrote_cr_ || text.find('\r') != std::string_view::npos;
        bool is_define = contains(text, "#define");
        if (is_define && !at_top_) {
            log_text(ctx_, std::string_view(line, len));
            log_printf(ctx_, "\n");
            log_printf(ctx_, "ERROR: All #define statements must be together at the top of the\n");
            log_printf(ctx_, "       .HLL file (%s) specified on the command line.\n",
                       ctx_.source_name.c_str());
            DefineTable::stop(ctx_);
        }
        if (at_top_ && !is_define && !only_blanks(text)) at_top_ = false;
    }

    // A carriage return written may pair with a following line feed when the
    // text is read back, which changes where its pieces end: then a
    // definition could follow a line that was not one.
    bool wrote_cr() const { return wrote_cr_; }

  private:
    CompileContext& ctx_;
    TextSink& out_;
    bool at_top_ = true;
    // The rest of a physical line longer than one piece, after its comment
    // has begun, is comment too.
    bool in_comment_ = false;
    bool wrote_cr_ = false;
    char copy_[kLinePiece + 2];
};

// Returns true when the intermediate file reads back in the same pieces as
// it was written: then no definition can follow the first piece that is
// neither a definition nor blank.
bool normalise(CompileContext& ctx, StageStreams& streams) {
    open_stage_files(ctx, streams);
    // The intermediate file's lines have the temporary file's origins and
    // the map stays as it is.
    OriginWriter out(ctx.aux, nullptr);
    Normaliser normaliser(ctx, out);
    char line[kLinePiece + 2];
    int len = 0;
    while (read_line(ctx.temp, line, kLinePiece, &len))
        normaliser.piece(line, static_cast<size_t>(len), Origin{});
    close_slot(ctx.temp);
    close_slot(ctx.aux);
    if (ctx.origin_map) rewind(ctx.origin_map);
    return !normaliser.wrote_cr();
}

void collect_and_substitute(CompileContext& ctx, StageStreams& streams, bool defines_only_at_top) {
    ctx.aux = ctx.fs->open(ctx.intermediate_name, "r+");
    if (!ctx.aux)
        stop_cannot_open(ctx, ctx.intermediate_name, {ctx.temp_name, ctx.intermediate_name});
    streams.buffer(ctx.aux);
    ctx.temp = ctx.fs->open(ctx.temp_name, "w");
    if (!ctx.temp) stop_cannot_open(ctx, ctx.temp_name, {ctx.temp_name, ctx.intermediate_name});
    streams.buffer(ctx.temp);
    DefineTable table(ctx);
    OriginReader in(ctx.aux, ctx.origin_map);
    OriginWriter out(ctx.temp, begin_origin_map(ctx));
    long after_last = ftell(ctx.aux);
    OriginReader::Mark after_last_origin = in.mark();
    std::string line, text;
    while (in.read(line)) {
        if (!contains(line, "#define")) {
            if (defines_only_at_top && !only_blanks(line)) break;
            continue;
        }
        table.add(line, in.origin());
        out.set_origin(in.origin());
        out.write(line);
        after_last = ftell(ctx.aux);
        after_last_origin = in.mark();
    }
    fseek(ctx.aux, after_last, SEEK_SET);
    in.restore(after_last_origin);
    while (in.read(line)) {
        out.set_origin(in.origin());
        if (table.empty()) {
            out.write(line);
        } else {
            table.substitute(line, text);
            out.write(text);
        }
    }
    out.finish();
    close_slot(ctx.temp);
    close_slot(ctx.aux);
    commit_origin_map(ctx);
    ctx.fs->remove(ctx.intermediate_name);
}

// The chain's form of the stage, for a text whose definitions all stand at
// the top: the definitions are collected as they come, with the blank lines
// between them held back (the substitution starts after the last
// definition, so blank lines before it are dropped), and every line after
// them is substituted as it comes.
class NormaliseStage : public PieceStage {
  public:
    NormaliseStage(CompileContext& ctx, TextSink& out) : normaliser_(ctx, out), out_(out) {}
    void piece(std::string_view text, const Origin& origin) override {
        normaliser_.piece(text.data(), text.size(), origin);
    }
    void end() override { out_.finish(); }
    bool wrote_cr() const { return normaliser_.wrote_cr(); }

  private:
    Normaliser normaliser_;
    TextSink& out_;
};

class SubstituteStage : public PieceStage {
  public:
    SubstituteStage(CompileContext& ctx, TextSink& out) : table_(ctx), out_(out) {}

    void piece(std::string_view text, const Origin& origin) override {
        if (at_top_) {
            if (contains(text, "#define")) {
                held_.clear();
                table_.add(text, origin);
                out_.set_origin(origin);
                out_.write(text);
                return;
            }
            if (only_blanks(text)) {
                held_.push_back({std::string(text), origin});
                return;
            }
            at_top_ = false;
            for (const Held& h : held_) write(h.text, h.origin);
            held_.clear();
        }
        write(text, origin);
    }

    void end() override {
        for (const Held& h : held_) write(h.text, h.origin);
        held_.clear();
        out_.finish();
    }

  private:
    struct Held {
        std::string text;
        Origin origin;
    };

    void write(std::string_view line, const Origin& origin) {
        out_.set_origin(origin);
        if (table_.empty()) {
            out_.write(line);
        } else {
            table_.substitute(line, text_);
            out_.write(text_);
        }
    }

    DefineTable table_;
    TextSink& out_;
    bool at_top_ = true;
    std::vector<Held> held_;
    std::string text_;
};

class DefineChain : public DefineStages {
  public:
    DefineChain(CompileContext& ctx, TextSink& out, bool origins)
        : substitute_(ctx, out),
          to_substitute_(substitute_, kLinePiece, PieceCutter::Reading::text, origins),
          normalise_(ctx, to_substitute_) {}
    PieceStage& input() override { return normalise_; }
    bool followed() const override { return !normalise_.wrote_cr(); }

  private:
    SubstituteStage substitute_;
    PieceCutter to_substitute_;
    NormaliseStage normalise_;
};

}  // namespace

std::unique_ptr<DefineStages> define_stages(CompileContext& ctx, TextSink& out, bool origins) {
    return std::make_unique<DefineChain>(ctx, out, origins);
}

void apply_defines(CompileContext& ctx) {
    StageStreams streams(ctx);
    bool defines_only_at_top = normalise(ctx, streams);
    collect_and_substitute(ctx, streams, defines_only_at_top);
}

}  // namespace tavoc
