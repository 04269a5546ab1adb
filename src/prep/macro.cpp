// Macro library expansion. The library hll/system.lib below the working
// directory holds macros of the form
//
//     #start_macro
//     name(param1, param2)
//     body lines ...
//     #end_macro
//
// and every line of the prepared source whose first word is a macro's name is
// replaced by that macro's body, with the call's arguments put in place of
// the parameters. Without a library the stage leaves the source alone.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/origins.h"
#include "core/stop.h"
#include "core/terminal.h"
#include "prep/pieces.h"
#include "prep/prep.h"
#include "prep/text.h"

namespace tavoc {

namespace {

inline constexpr int kMaxMacros = 50;
inline constexpr int kMaxParams = 10;
inline constexpr CharSet kHeaderSeparators(",() \n\t");

struct Macro {
    std::string name;
    std::vector<std::string> params;
    long body_start = 0;
    // The body lines, read once from the library, and for the located
    // diagnostics the index of each in the context's macro lines (from 1).
    std::vector<std::string> body;
    std::vector<uint32_t> body_lines;
    // The arguments of the latest call: a call with fewer arguments than
    // parameters leaves the earlier ones in place.
    std::vector<std::string> args;
};

std::vector<std::string_view> split_words(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && kHeaderSeparators.has(s[i])) ++i;
        size_t start = i;
        while (i < s.size() && !kHeaderSeparators.has(s[i])) ++i;
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

// The first word of a line, split like a macro header.
std::string_view first_word(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && kHeaderSeparators.has(s[i])) ++i;
    size_t start = i;
    while (i < s.size() && !kHeaderSeparators.has(s[i])) ++i;
    return s.substr(start, i - start);
}

// hll/system.lib in the working directory, found whatever the case of its
// two names.
// The library's name as it exists: its folder and the file itself may be
// written in any case by a project that comes from Windows.
std::string library_path(CompileContext& ctx) {
    const std::string& name = ctx.macro_library;
    size_t slash = name.rfind('/');
    if (slash == std::string::npos || slash == 0) return ctx.fs->resolve_case(name);
    std::string dir = ctx.fs->resolve_case(name.substr(0, slash));
    return ctx.fs->resolve_case(dir + name.substr(slash));
}

class MacroLibrary {
  public:
    MacroLibrary(CompileContext& ctx, std::string path) : ctx_(ctx), path_(std::move(path)) {}

    void collect(FILE* lib) {
        std::string line;
        while (read_piece(lib, line)) {
            if (find_ignoring_case(line, "#start_macro") == std::string_view::npos) continue;
            std::string header;
            bool got = read_piece(lib, header);
            lower_in_place(header);
            std::vector<std::string_view> words = split_words(header);
            if (!got || words.empty()) {
                log_printf(ctx_, "\n ERROR: Macro without a name in %s!\n\n", path_.c_str());
                stop_on_file_error(ctx_);
            }
            if (static_cast<int>(macros_.size()) >= kMaxMacros) {
                log_printf(ctx_,
                           "\n ERROR: Too many macros in %s!\n"
                           "       Only %d macros are allowed.\n\n",
                           path_.c_str(), kMaxMacros);
                stop_on_file_error(ctx_);
            }
            if (static_cast<int>(words.size()) - 1 > kMaxParams) {
                log_printf(ctx_,
                           "\n ERROR: Too many parameters in macro %.*s of %s!\n"
                           "       Only %d parameters are allowed.\n\n",
                           static_cast<int>(words[0].size()), words[0].data(), path_.c_str(),
                           kMaxParams);
                stop_on_file_error(ctx_);
            }
            Macro m;
            m.name = std::string(words[0]);
            for (size_t k = 1; k < words.size(); ++k) m.params.emplace_back(words[k]);
            m.args.resize(m.params.size());
            m.body_start = ftell(lib);
            // A name defined twice calls both bodies, in library order.
            by_name_[m.name].push_back(static_cast<int>(macros_.size()));
            names_.add(m.name);
            macros_.push_back(std::move(m));
        }
    }

    // Reads every body: from its start up to a line holding "#end_macro" or
    // the end of the library.
    void read_bodies(FILE* lib) {
        std::string line;
        const bool locating = tavoc::locating(ctx_);
        const uint32_t file = locating ? origin_file_index(ctx_, path_) : 0;
        for (Macro& m : macros_) {
            uint32_t number = locating ? line_at(lib, m.body_start) : 0;
            fseek(lib, m.body_start, SEEK_SET);
            long at = m.body_start;
            while (read_piece(lib, line) && !contains(line, "#end_macro")) {
                if (locating) {
                    ctx_.macro_lines.push_back({m.name, file, number, static_cast<uint64_t>(at)});
                    m.body_lines.push_back(static_cast<uint32_t>(ctx_.macro_lines.size()));
                }
                if (line.back() == '\n') ++number;
                at = ftell(lib);
                // A body that runs to the end of the library without a line
                // feed must not swallow the source line after the call.
                if (line.back() != '\n' && feof(lib)) line += '\n';
                m.body.push_back(line);
            }
        }
    }

    // The line number (from 1) of the line that starts at `offset`.
    static uint32_t line_at(FILE* lib, long offset) {
        rewind(lib);
        uint32_t line = 1;
        for (long i = 0; i < offset; ++i) {
            int c = getc(lib);
            if (c == EOF) break;
            if (c == '\n') ++line;
        }
        return line;
    }

    bool empty() const { return macros_.empty(); }
    const std::string& path() const { return path_; }

    // The macros (their table indexes, in table order) that a line calls;
    // null when it calls none.
    const std::vector<int>* calls_of(std::string_view line) const {
        std::string_view word = first_word(line);
        if (!names_.may_be_name(word)) return nullptr;
        auto it = by_name_.find(word);
        return it == by_name_.end() ? nullptr : &it->second;
    }

    Macro& macro(int index) { return macros_[static_cast<size_t>(index)]; }

    // Writes the body of `m` with the arguments of the call `line`; each
    // body line has the call's origin and names the body line it is.
    void expand(Macro& m, std::string_view line, const Origin& origin, TextSink& out) {
        std::vector<std::string_view> words = split_words(line);
        for (size_t k = 1; k < words.size() && k - 1 < m.args.size(); ++k)
            m.args[k - 1] = std::string(words[k]);
        for (size_t i = 0; i < m.body.size(); ++i) {
            text_ = m.body[i];
            for (size_t k = 0; k < m.params.size(); ++k) replace_param(m, k, text_);
            if (i < m.body_lines.size()) {
                Origin o = origin;
                o.expansion = m.body_lines[i];
                out.set_origin(o);
            }
            out.write(text_);
        }
    }

    // One line of the prepared text: copied, or replaced by the bodies of
    // the macros it calls. Every body line of a call belongs to the call's
    // line.
    void line(std::string_view line, const Origin& origin, TextSink& out) {
        out.set_origin(origin);
        const std::vector<int>* calls = empty() ? nullptr : calls_of(line);
        if (!calls) {
            out.write(line);
            return;
        }
        for (int index : *calls) expand(macro(index), line, origin, out);
    }

  private:
    // Every occurrence of the parameter's name, also inside longer words, is
    // replaced; the search goes on after the inserted text, so an argument
    // that contains the name cannot make it repeat.
    void replace_param(const Macro& m, size_t k, std::string& body) {
        const std::string& name = m.params[k];
        const std::string& arg = m.args[k];
        size_t pos = 0;
        while ((pos = body.find(name, pos)) != std::string::npos) {
            body.replace(pos, name.size(), arg);
            pos += arg.size();
            if (body.size() > kMaxExpandedLine) {
                log_printf(ctx_, "\n ERROR: Line too long after expanding macro %s!\n\n",
                           m.name.c_str());
                stop_on_file_error(ctx_);
            }
        }
    }

    CompileContext& ctx_;
    std::string path_;
    std::vector<Macro> macros_;
    std::unordered_map<std::string, std::vector<int>, StringHash, std::equal_to<>> by_name_;
    NameFilter names_;
    std::string text_;
};

// The library, read whole: its macros and their bodies. Null when there is
// no library. The run names it as a dependency when it opens it, unless the
// caller names it later (the chain reads it before the source flows, and
// names it where the staged run does, after the include files).
std::unique_ptr<MacroLibrary> load_library(CompileContext& ctx, bool name_now) {
    std::string path = library_path(ctx);
    std::unique_ptr<FILE, int (*)(FILE*)> lib(ctx.fs->open(path, "r"), fclose);
    if (!lib) return nullptr;
    if (name_now && ctx.dependencies) ctx.dependencies->push_back(path);
    auto library = std::make_unique<MacroLibrary>(ctx, path);
    library->collect(lib.get());
    if (!ferror(lib.get())) library->read_bodies(lib.get());
    if (ferror(lib.get())) {
        // A library that cannot be read is no library without macros.
        log_printf(ctx, "\n ERROR: Unable to read the macro library %s: %s!\n\n", path.c_str(),
                   strerror(errno));
        stop_on_file_error(ctx);
    }
    return library;
}

class MacroStage : public PieceStage {
  public:
    MacroStage(CompileContext& ctx, std::unique_ptr<MacroLibrary> library, TextSink& out)
        : ctx_(ctx), library_(std::move(library)), out_(out) {}
    void piece(std::string_view text, const Origin& origin) override {
        library_->line(text, origin, out_);
    }
    void end() override {
        out_.finish();
        if (ctx_.dependencies) ctx_.dependencies->push_back(library_->path());
    }

  private:
    CompileContext& ctx_;
    std::unique_ptr<MacroLibrary> library_;
    TextSink& out_;
};

}  // namespace

std::unique_ptr<PieceStage> macro_stage(CompileContext& ctx, TextSink& out) {
    std::unique_ptr<MacroLibrary> library = load_library(ctx, false);
    if (!library) return nullptr;
    return std::make_unique<MacroStage>(ctx, std::move(library), out);
}

void expand_macros(CompileContext& ctx) {
    ctx.temp = ctx.fs->open(ctx.temp_name, "r");
    if (!ctx.temp) stop_cannot_open(ctx, ctx.temp_name);
    close_slot(ctx.temp);

    std::unique_ptr<MacroLibrary> library = load_library(ctx, true);
    if (!library) return;

    StageStreams streams(ctx);
    open_stage_files(ctx, streams);
    OriginReader in(ctx.temp, ctx.origin_map);
    OriginWriter out(ctx.aux, begin_origin_map(ctx));
    std::string line;
    while (in.read(line)) library->line(line, in.origin(), out);
    out.finish();
    close_slot(ctx.temp);
    close_slot(ctx.aux);
    copy_intermediate_back(ctx, true);
}

}  // namespace tavoc
