#include "pipeline/compile.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/context.h"
#include "core/output.h"
#include "core/terminal.h"
#include "pipeline/resolve.h"
#include "pipeline/run.h"
#include "prep/prep.h"

namespace tavoc {

namespace {

// "dir/prog.hll" -> "prog": the outputs are named after the source's own
// name, whatever directory it is in.
std::string stem_of(const std::string& source) {
    size_t slash = source.rfind('/');
    std::string leaf = slash == std::string::npos ? source : source.substr(slash + 1);
    size_t dot = leaf.find('.');
    return dot == std::string::npos || dot == 0 ? leaf : leaf.substr(0, dot);
}

std::string dir_of(const std::string& source) {
    size_t slash = source.rfind('/');
    return slash == std::string::npos ? "" : source.substr(0, slash + 1);
}

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

void fail(CompileResult& res, const std::string& file, const std::string& text) {
    Diagnostic d;
    d.severity = Severity::fatal;
    d.file = file;
    d.text = text;
    res.diagnostics.push_back(std::move(d));
    res.failed = true;
}

// A private directory on disk for the working files of a compilation of
// files on disk: the prepared text of a large program is as large as the
// program, and it stays out of memory and out of the user's directory.
class ScratchDirectory {
  public:
    ScratchDirectory() {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavo-XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchDirectory() {
        if (path_.empty()) return;
        for (const std::string& f : files_) std::remove(f.c_str());
        rmdir(path_.c_str());
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    bool made() const { return !path_.empty(); }
    // A path in the directory for the file `name` (removed at the end).
    std::string place(const std::string& name) {
        size_t slash = name.rfind('/');
        files_.push_back(path_ + "/" +
                         (slash == std::string::npos ? name : name.substr(slash + 1)));
        return files_.back();
    }

  private:
    std::string path_;
    std::vector<std::string> files_;
};

}  // namespace

CompileResult compile(const CompileRequest& req) {
    CompileResult res;
    std::shared_ptr<FileSystem> lower = req.files ? req.files : std::make_shared<DiskFileSystem>();
    auto fs = std::make_shared<OverlayFileSystem>(lower);

    std::string source = lower->resolve_case(req.source);
    switch (lower->kind(source)) {
        case FileKind::regular:
            break;
        case FileKind::missing:
            fail(res, req.source, "cannot open the source: no such file");
            return res;
        case FileKind::directory:
            fail(res, req.source, "cannot read the source: it is a directory");
            return res;
        case FileKind::other:
            fail(res, req.source, "cannot read the source: not a regular file");
            return res;
    }

    auto ctx = std::make_unique<CompileContext>();
    ctx->fs_owner = fs;
    ctx->fs = fs.get();
    ctx->options_file = req.options_file;
    ctx->macro_library = req.macro_library;
    if (ctx->macro_library.empty()) ctx->macro_library = default_macro_library(*lower, req.source);
    ctx->include_from_including_dir = req.include_from_including_dir;
    ctx->staged_preparation = req.staged_preparation;
    ctx->include_dirs = req.include_dirs;
    ctx->cancel = req.cancel;
    ctx->diagnostics = &res.diagnostics;
    ctx->dependencies = &res.dependencies;
    if (req.collect_records) ctx->records = &res.records;

    // Names: the working files, the log and the markers live in memory; the
    // download file and the listing too, unless they are to be written.
    const std::string out_dir = req.output_dir.empty() ? dir_of(req.source) : req.output_dir;
    const std::string stem = stem_of(req.source);
    ctx->source_name = req.source;
    ctx->base_name = join(out_dir, stem);
    ctx->download_name = ctx->base_name + ".LOD";
    ctx->listing_name = ctx->base_name + ".LST";
    ctx->temp_name = ctx->base_name + ".TMP";
    ctx->turbo_name = ctx->base_name + ".TRB";
    ctx->intermediate_name = ctx->base_name + ".TM1";
    res.download_path = ctx->download_name;
    res.listing_path = ctx->listing_name;
    // The outputs are written under passing names and only put in place when
    // the compilation succeeds, so a failed build never leaves a download
    // file that looks up to date, nor half of one.
    const std::string download_part = join(out_dir, "." + stem + ".LOD.part");
    const std::string listing_part = join(out_dir, "." + stem + ".LST.part");
    if (req.write_outputs) {
        if (lower->same_file(source, ctx->download_name) ||
            lower->same_file(source, ctx->listing_name)) {
            fail(res, req.source, "the source is one of its own outputs and would be overwritten");
            return res;
        }
        fs->redirect(ctx->download_name, download_part);
        fs->redirect(ctx->listing_name, listing_part);
    }
    if (!req.log_file.empty()) fs->redirect(ctx->log_name, req.log_file);
    std::unique_ptr<ScratchDirectory> scratch;
    if (!req.files) {
        scratch = std::make_unique<ScratchDirectory>();
        if (scratch->made()) {
            for (const std::string& name : working_file_names(*ctx))
                fs->redirect(name, scratch->place(name));
            if (!req.write_outputs && !req.return_outputs)
                for (const std::string* name : {&ctx->download_name, &ctx->listing_name})
                    fs->redirect(*name, scratch->place(*name));
        }
    }

    if (!open_log(*ctx)) {
        fail(res, req.log_file, std::string("cannot create the log: ") + strerror(errno));
        return res;
    }
    try {
        if (req.turbo) set_turbo(*ctx);
        open_files(*ctx);
        compile_opened(*ctx);
        res.finished = true;
    } catch (const StopRun& stop) {
        ctx->close_all();
        for (const std::string& f : stop.delete_files) fs->remove(f);
    }
    ctx->close_all();
    res.cancelled = req.cancel && req.cancel->load() && !res.finished;

    res.error_count = ctx->error_count;
    res.warning_count = ctx->warning_count;
    res.instructions = ctx->instruction_counter > 0 ? ctx->instruction_counter - 1 : 0;
    res.program_size = ctx->program_size;
    res.checksum = header_checksum(*ctx);
    const ProgramState& p = ctx->programs;
    // The PLC program stands in the label table under its keyword.
    for (int i = 0; i < p.pass1_label_count && i < kMaxPrograms; ++i) {
        const ProgramLabel& l = p.labels[i];
        res.programs.push_back(
            {l.name, l.address, l.subroutine, strcmp(l.name, "plc_program") == 0});
    }

    if (req.log_file.empty()) res.log = fs->memory().content(ctx->log_name);
    if (req.write_outputs) {
        bool good = res.finished && res.error_count == 0;
        for (const auto& [part, name] : {std::pair{download_part, ctx->download_name},
                                         std::pair{listing_part, ctx->listing_name}}) {
            if (good && !lower->rename(part, name)) {
                fail(res, name, std::string("cannot write the output: ") + strerror(errno));
                good = false;
            }
        }
        if (!good) {
            lower->remove(download_part);
            lower->remove(listing_part);
        }
    } else if (req.return_outputs) {
        res.download = fs->memory().content(ctx->download_name);
        res.listing = fs->memory().content(ctx->listing_name);
    }
    return res;
}

}  // namespace tavoc
