// #include expansion: the source is copied into the temporary file with
// every directive followed by the text of the file it names, recursively.
//
// Included files are processed with an explicit stack of open files rather
// than by recursion, so that deep nesting cannot exhaust the call stack; the
// stack is also the include chain that a file naming itself is checked
// against.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/textio.h"
#include "core/origins.h"
#include "core/stop.h"
#include "core/terminal.h"
#include "prep/include_path.h"
#include "prep/prep.h"
#include "prep/text.h"

namespace tavoc {

namespace {

// Two names of one file have the same identity.
using FileId = std::string;

// One file being expanded: the piece of line in hand and how far it has been
// consumed.
struct IncludeFrame {
    FILE* file = nullptr;
    std::string name;
    std::string path;  // as opened
    FileId id;
    bool is_main = false;
    int line_number = 0;
    std::string line;
    size_t rest = 0;
    // A ';' earlier in the same physical line: later pieces of that line are
    // comment text, whatever they hold.
    bool in_comment = false;
    // Where the current physical line stands in the user's file.
    uint32_t origin_file = 0;
    uint32_t physical_line = 0;
    bool at_line_start = true;
    Origin origin;
};

struct WorkingFile {
    const std::string* name;
    FileId id;
};

class IncludeExpander {
  public:
    IncludeExpander(CompileContext& ctx, TextSink& out)
        : ctx_(ctx), out_(out), locating_(locating(ctx)) {
        for (const std::string* n : {&ctx.download_name, &ctx.listing_name, &ctx.temp_name,
                                     &ctx.turbo_name, &ctx.intermediate_name}) {
            FileId id = ctx.fs->identity(*n);
            if (!id.empty()) working_.push_back({n, id});
        }
    }

    void run() {
        IncludeFrame main;
        main.file = ctx_.source;
        main.name = ctx_.source_name;
        main.is_main = true;
        main.origin_file =
            origin_file_index(ctx_, ctx_.source_path.empty() ? ctx_.source_name : ctx_.source_path);
        main.path = ctx_.source_path.empty() ? ctx_.source_name : ctx_.source_path;
        main.id = ctx_.fs->identity(main.path);
        chain_.push_back(std::move(main));
        while (!chain_.empty()) step();
        out_.finish();
    }

  private:
    // Handles the next part of the innermost file's current line.
    void step() {
        IncludeFrame& fr = chain_.back();
        if (fr.rest >= fr.line.size()) {
            // Where the line starts is kept for its origin, when origins are.
            off_t line_start = fr.at_line_start && locating_ ? ftello(fr.file) : 0;
            if (!read_piece(fr.file, fr.line)) {
                if (ferror(fr.file)) unreadable(fr, errno);
                finish_file();
                return;
            }
            if (fr.is_main) ++fr.line_number;
            if (fr.at_line_start)
                fr.origin = {fr.origin_file, ++fr.physical_line,
                             static_cast<uint64_t>(line_start < 0 ? 0 : line_start)};
            fr.at_line_start = fr.line.back() == '\n';
            fr.rest = 0;
            if (fr.in_comment) {
                copy_rest(fr);
                return;
            }
        }
        // Directive lines, and the rest of a directive's line after the
        // included text, belong to the directive's line.
        out_.set_origin(fr.origin);
        std::string_view rest = std::string_view(fr.line).substr(fr.rest);
        size_t at = find_ignoring_case(rest, "#include");
        if (at == std::string_view::npos ||
            rest.substr(0, at).find(';') != std::string_view::npos) {
            copy_rest(fr);
            return;
        }
        if (at > 0) {
            out_.write(rest.substr(0, at));
            out_.write("\n");
        }
        size_t open_quote = rest.find('"', at + 8);
        size_t close_quote =
            open_quote == std::string_view::npos ? open_quote : rest.find('"', open_quote + 1);
        if (close_quote == std::string_view::npos) malformed(fr);
        out_.write(rest.substr(at, close_quote + 1 - at));
        out_.write("\n");
        std::string name(rest.substr(open_quote + 1, close_quote - open_quote - 1));
        fr.rest += close_quote + 1;
        open_include(name);  // invalidates fr
    }

    void copy_rest(IncludeFrame& fr) {
        out_.set_origin(fr.origin);
        std::string_view rest = std::string_view(fr.line).substr(fr.rest);
        out_.write(rest);
        if (rest.find(';') != std::string_view::npos) fr.in_comment = true;
        if (!fr.line.empty() && fr.line.back() == '\n') fr.in_comment = false;
        fr.rest = fr.line.size();
    }

    [[noreturn]] void malformed(const IncludeFrame& fr) {
        ctx_.stop_origin = fr.origin;
        log_printf(ctx_, " \n ");
        log_text(ctx_, fr.line);
        log_printf(ctx_, "\n");
        if (fr.is_main)
            log_printf(ctx_, " ERROR: Fatal Error line %03d.  Unable to do #include\n\n",
                       fr.line_number);
        else
            log_printf(ctx_, " ERROR: Fatal Error in %s. Unable to do #include \n\n",
                       fr.name.c_str());
        stop_on_file_error(ctx_);
    }

    // A file that opened but cannot be read (an I/O error, a file of the
    // kernel that refuses reads) stops the run: taken as empty it would
    // build a program without its text.
    [[noreturn]] void unreadable(const IncludeFrame& fr, int err) {
        // An include file's failure belongs to the directive that names it.
        ctx_.stop_origin =
            fr.is_main || chain_.size() < 2 ? fr.origin : chain_[chain_.size() - 2].origin;
        if (fr.is_main)
            log_printf(ctx_, "\n ERROR: Unable to read %s: %s!\n\n", fr.name.c_str(),
                       strerror(err));
        else
            log_printf(ctx_, "\n ERROR: Unable to read INCLUDE FILE %s: %s!\n\n", fr.name.c_str(),
                       strerror(err));
        stop_on_file_error(ctx_);
    }

    std::string find_include(const std::string& name) {
        return find_include_file(*ctx_.fs, chain_.back().path, name,
                                 ctx_.include_from_including_dir, ctx_.include_dirs);
    }

    void open_include(const std::string& name) {
        // A stop while opening it belongs to the directive's line.
        ctx_.stop_origin = chain_.back().origin;
        std::string path = find_include(name);
        FILE* f = ctx_.fs->kind(path) == FileKind::directory ? nullptr : ctx_.fs->open(path, "r");
        if (!f) {
            if (errno == EMFILE || errno == ENFILE)
                log_printf(ctx_,
                           "\n ERROR: Unable to open INCLUDE FILE %s! Too many files are open: "
                           "the includes nest too deeply.\n\n",
                           name.c_str());
            else
                log_printf(ctx_, "\n ERROR: Unable to open INCLUDE FILE %s! \n\n", name.c_str());
            stop_on_file_error(ctx_);
        }
        ctx_.extra_files.push_back(f);
        IncludeFrame fr;
        fr.file = f;
        fr.name = name;
        fr.path = path;
        // Each inclusion is a file of its own for the origins: its chain of
        // #include lines is told with its diagnostics.
        fr.origin_file = locating_ ? origin_inclusion(ctx_, path, chain_.back().origin) : 0;
        fr.id = ctx_.fs->identity(path);
        if (ctx_.dependencies) ctx_.dependencies->push_back(path);
        if (fr.id.empty() || ctx_.fs->kind(path) != FileKind::regular) {
            log_printf(ctx_, "\n ERROR: Unable to open INCLUDE FILE %s! \n\n", name.c_str());
            stop_on_file_error(ctx_);
        }
        for (const WorkingFile& w : working_) {
            if (w.id == fr.id) {
                log_printf(ctx_,
                           "\n ERROR: INCLUDE FILE %s is the compiler's working file %s and "
                           "cannot be included!\n\n",
                           name.c_str(), w.name->c_str());
                stop_on_file_error(ctx_);
            }
        }
        for (const IncludeFrame& outer : chain_) {
            if (outer.id == fr.id) {
                log_printf(ctx_,
                           "\n ERROR: INCLUDE FILE %s includes itself (it is already being "
                           "included from %s)!\n\n",
                           name.c_str(), chain_.back().name.c_str());
                stop_on_file_error(ctx_);
            }
        }
        chain_.push_back(std::move(fr));
        ctx_.stop_origin = Origin{};
    }

    // The innermost file is read to its end: close it (the main source is
    // the driver's).
    void finish_file() {
        if (!chain_.back().is_main) {
            FILE* f = chain_.back().file;
            for (size_t i = ctx_.extra_files.size(); i-- > 0;) {
                if (ctx_.extra_files[i] == f) {
                    ctx_.extra_files.erase(ctx_.extra_files.begin() + static_cast<long>(i));
                    break;
                }
            }
            fclose(f);
        }
        chain_.pop_back();
    }

    CompileContext& ctx_;
    TextSink& out_;
    bool locating_;
    std::vector<IncludeFrame> chain_;
    std::vector<WorkingFile> working_;
};

}  // namespace

void expand_includes(CompileContext& ctx) {
    ctx.temp = ctx.fs->open(ctx.temp_name, "w+");
    if (!ctx.temp) {
        log_printf(ctx, "\n\n ERROR: Unable to create temporary file!\n\n");
        stop_on_file_error(ctx);
    }
    OriginWriter out(ctx.temp, begin_origin_map(ctx));
    expand_includes_into(ctx, out);
    commit_origin_map(ctx);
}

void expand_includes_into(CompileContext& ctx, TextSink& out) {
    // The staged run after a chain that stopped reads the source again,
    // through the buffer it was given for the chain.
    if (!ctx.source_buffer) read_in_blocks(ctx.source, ctx.source_buffer);
    rewind(ctx.source);
    IncludeExpander(ctx, out).run();
}

}  // namespace tavoc
