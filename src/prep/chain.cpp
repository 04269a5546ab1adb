// The preparation stages as one chain: the include stage reads the source
// and every later stage takes its text piece by piece, so the whole
// preparation reads the source once and writes the compile input once,
// holding no more than a few lines in memory.
//
// Run one after another, the stages leave a trail that users and tools see:
// the messages of a stop, the working files as far as they got. The chain
// gives the same result as that staged run when no stage stops, and only
// then; so it logs nothing and leaves the working files as the staged run
// would find them at its start. When a stage stops (or the text is one whose
// staged reading the chain cannot follow), the staged run is made instead
// and does exactly what it always did. Stops are rare: a program that
// prepares cleanly pays for one pass over its text.
#include <cstdio>
#include <memory>
#include <string>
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

inline constexpr int kTurboPiece = 199;
inline constexpr size_t kBufferSize = 128 * 1024;

// A file the chain writes, with a buffer of its own.
class OutputFile {
  public:
    OutputFile() : buffer_(new char[kBufferSize]) {}
    ~OutputFile() { close(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool open(FileSystem& fs, const std::string& name) {
        file_ = fs.open(name, "wx");
        if (file_) setvbuf(file_, buffer_.get(), _IOFBF, kBufferSize);
        return file_ != nullptr;
    }
    FILE* get() const { return file_; }
    // False when the text could not be written completely.
    bool close() {
        if (!file_) return true;
        bool ok = fflush(file_) == 0 && !ferror(file_);
        ok = fclose(file_) == 0 && ok;
        file_ = nullptr;
        return ok;
    }

  private:
    std::unique_ptr<char[]> buffer_;
    FILE* file_ = nullptr;
};

// What the chain changes in the context while it runs, put back when the
// staged run is to be made: the log is held back (a stage logs only when it
// stops), and the files and dependencies a stopped stage left are dropped.
class ChainScope {
  public:
    explicit ChainScope(CompileContext& ctx)
        : ctx_(ctx),
          log_(ctx.log),
          extra_files_(ctx.extra_files.size()),
          dependencies_(ctx.dependencies ? ctx.dependencies->size() : 0),
          macro_lines_(ctx.macro_lines.size()),
          definition_places_(ctx.definition_places.size()) {
        ctx.log = nullptr;
        ctx.in_preparation_chain = true;
    }
    ~ChainScope() {
        ctx_.log = log_;
        ctx_.in_preparation_chain = false;
    }
    ChainScope(const ChainScope&) = delete;
    ChainScope& operator=(const ChainScope&) = delete;

    void undo() {
        while (ctx_.extra_files.size() > extra_files_) {
            if (ctx_.extra_files.back()) fclose(ctx_.extra_files.back());
            ctx_.extra_files.pop_back();
        }
        if (ctx_.dependencies) ctx_.dependencies->resize(dependencies_);
        ctx_.macro_lines.resize(macro_lines_);
        ctx_.definition_places.resize(definition_places_);
        ctx_.stop_origin = Origin{};
    }

  private:
    CompileContext& ctx_;
    FILE* log_;
    size_t extra_files_;
    size_t dependencies_;
    size_t macro_lines_;
    size_t definition_places_;
};

struct PartNames {
    std::string text, turbo;
    // Made by this run (only those are removed when the chain gives up).
    bool text_made = false, turbo_made = false;
};

bool run_chain(CompileContext& ctx, PartNames& parts, bool& has_library, FILE*& turbo_map,
               TextSink* compile_feed) {
    bool origins = locating(ctx);
    // The temporary file is created first, as the include stage finds it.
    FILE* temp = ctx.fs->open(ctx.temp_name, "w");
    if (!temp) return false;
    fclose(temp);

    OutputFile text_file;
    if (!text_file.open(*ctx.fs, parts.text)) return false;
    parts.text_made = true;
    OriginWriter text_out(text_file.get(), begin_origin_map(ctx));
    // The compile input's text goes to the feed as well.
    std::unique_ptr<TeeSink> fed_text;
    auto feeding = [&](TextSink& input) -> TextSink& {
        if (!compile_feed) return input;
        fed_text = std::make_unique<TeeSink>(input, *compile_feed);
        return *fed_text;
    };

    // In turbo mode the prepared text goes on to the turbo pass as well.
    OutputFile turbo_file;
    std::unique_ptr<OriginWriter> turbo_out;
    std::unique_ptr<PieceStage> turbo;
    std::unique_ptr<PieceCutter> to_turbo;
    std::unique_ptr<TeeSink> both;
    TextSink* prepared = &text_out;
    if (!ctx.turbo_mode) prepared = &feeding(text_out);
    if (ctx.turbo_mode) {
        if (!turbo_file.open(*ctx.fs, parts.turbo)) return false;
        parts.turbo_made = true;
        turbo_map = origins ? new_origin_map(ctx) : nullptr;
        turbo_out = std::make_unique<OriginWriter>(turbo_file.get(), turbo_map);
        turbo = turbo_stage(*ctx.fs, feeding(*turbo_out));
        to_turbo =
            std::make_unique<PieceCutter>(*turbo, kTurboPiece, PieceCutter::Reading::raw, origins);
        both = std::make_unique<TeeSink>(text_out, *to_turbo);
        prepared = both.get();
    }

    std::unique_ptr<PieceStage> split = split_stage(ctx, *prepared);
    PieceCutter to_split(*split, kLinePiece, PieceCutter::Reading::text, origins);
    std::unique_ptr<PieceStage> macros = macro_stage(ctx, to_split);
    has_library = macros != nullptr;
    std::unique_ptr<PieceCutter> to_macros;
    TextSink* defined = &to_split;
    if (macros) {
        to_macros =
            std::make_unique<PieceCutter>(*macros, kLinePiece, PieceCutter::Reading::text, origins);
        defined = to_macros.get();
    }
    std::unique_ptr<DefineStages> defines = define_stages(ctx, *defined, origins);
    PieceCutter to_defines(defines->input(), kLinePiece, PieceCutter::Reading::text, origins);

    expand_includes_into(ctx, to_defines);

    bool written = text_file.close() && turbo_file.close();
    return written && defines->followed();
}

// The passing files are created exclusively under names that carry the
// run's random tag: a user's file can never be one of them (and a name that
// is taken after all makes the staged run instead).
PartNames part_names(const CompileContext& ctx) {
    std::string tag = ctx.passing_tag.empty() ? "" : "." + ctx.passing_tag;
    return {ctx.temp_name + tag + ".part", ctx.turbo_name + tag + ".part"};
}

}  // namespace

std::vector<std::string> working_file_names(const CompileContext& ctx) {
    PartNames parts = part_names(ctx);
    return {ctx.temp_name, ctx.intermediate_name, ctx.turbo_name, parts.text, parts.turbo};
}

bool prepare_in_chain(CompileContext& ctx, TextSink* compile_feed, bool* fed) {
    if (fed) *fed = false;
    if (ctx.staged_preparation) return false;
    PartNames parts = part_names(ctx);
    bool done = false;
    bool has_library = false;
    FILE* turbo_map = nullptr;
    // What the chain wrote goes when the staged run is to be made.
    auto abandon = [&] {
        if (turbo_map) fclose(turbo_map);
        close_slot(ctx.origin_map_next);
        if (parts.text_made) ctx.fs->remove(parts.text);
        if (parts.turbo_made) ctx.fs->remove(parts.turbo);
        return false;
    };
    {
        ChainScope scope(ctx);
        try {
            done = run_chain(ctx, parts, has_library, turbo_map, compile_feed);
        } catch (const StopRun&) {
            done = false;
        }
        if (!done) {
            scope.undo();
            return abandon();
        }
    }
    // The files as the staged run leaves them: the prepared text in the
    // temporary file, and with a macro library also in the intermediate file
    // (one file with two names, or a copy); the turbo file beside them.
    // The old file goes first: renaming over an existing file makes the
    // file system write the new one out at once, tens of megabytes for a
    // large program.
    ctx.fs->remove(ctx.intermediate_name);
    if (!ctx.fs->rename(parts.text, ctx.intermediate_name)) return abandon();
    // The main source is read; the staged run closes it here as well.
    close_slot(ctx.source);
    copy_intermediate_back(ctx, has_library);
    if (fed) *fed = compile_feed != nullptr;
    if (ctx.turbo_mode) {
        ctx.fs->remove(ctx.turbo_name);
        if (ctx.fs->rename(parts.turbo, ctx.turbo_name)) {
            replace_origin_map(ctx, turbo_map);
        } else {
            if (fed) *fed = false;
            // The turbo file made the staged way from the temporary file.
            if (turbo_map) fclose(turbo_map);
            ctx.fs->remove(parts.turbo);
            turbo_pass(ctx);
        }
    }
    return true;
}

}  // namespace tavoc
