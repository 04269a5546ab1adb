#include "pipeline/compile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/context.h"
#include "core/options.h"
#include "core/output.h"
#include "core/terminal.h"
#include "pipeline/checks_feed.h"
#include "pipeline/resolve.h"
#include "pipeline/run.h"
#include "prep/prep.h"

namespace tavoc {

namespace {

// "dir/cell.v1.hll" -> "cell.v1": the outputs are named after the source's
// own name without its extension, whatever directory it is in, so that
// cell.v1.hll and cell.v2.hll do not write the same files.
std::string stem_of(const std::string& source) {
    size_t slash = source.rfind('/');
    std::string leaf = slash == std::string::npos ? source : source.substr(slash + 1);
    size_t dot = leaf.rfind('.');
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

// Where the working files of a compilation of files on disk go: the
// prepared text of a large program is as large as the program, so it stays
// out of memory, and out of the user's directory; the files have no names
// there, so nothing is left whatever ends the process.
std::string scratch_dir() {
    const char* tmp = getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// What every run reports of itself, whatever ended it.
void report_counts(const PassContext& ctx, CompileResult& res) {
    res.error_count = ctx.error_count;
    res.turbo_directives = 0;
    for (const Diagnostic& d : res.diagnostics)
        if (d.severity == Severity::note && d.number == 16) ++res.turbo_directives;
    res.warning_count = ctx.warning_count;
    res.instructions = ctx.instruction_counter > 0 ? ctx.instruction_counter - 1 : 0;
    res.program_size = ctx.download_out.program_size;
    res.checksum = header_checksum(ctx);
    const ProgramState& p = ctx.programs;
    // The PLC program stands in the label table under its keyword.
    for (int i = 0; i < p.pass1_label_count && i < kMaxPrograms; ++i) {
        const ProgramLabel& l = p.labels[i];
        res.programs.push_back(
            {l.name, l.address, l.subroutine, strcmp(l.name, "plc_program") == 0});
    }
}

// The context settings that every kind of run takes from the request.
void take_request(CompileContext& ctx, const CompileRequest& req, CompileResult& res) {
    ctx.options_file = req.options_file;
    ctx.include_from_including_dir = req.include_from_including_dir;
    ctx.include_dirs = req.include_dirs;
    ctx.cancel = req.cancel;
    ctx.terminal_diagnostics = req.print_diagnostics;
    if (req.collect_diagnostics) ctx.diagnostics = &res.diagnostics;
    ctx.dependencies = &res.dependencies;
    if (req.collect_records || req.on_record) {
        ctx.collector.deliver = [&req, &res](RecordInfo&& r) {
            if (req.on_record) req.on_record(r);
            if (req.collect_records) res.records.push_back(std::move(r));
        };
        ctx.record_sinks[ctx.record_sink_count++] = &ctx.collector;
    }
}

// The compatible driver: everything on the request's file system as the
// classic command line names it.
CompileResult compile_classic(const CompileRequest& req, const ContextSetup& setup) {
    CompileResult res;
    auto ctx = std::make_unique<PassContext>();
    if (req.files) {
        ctx->fs_owner = req.files;
        ctx->fs = req.files.get();
    }
    take_request(*ctx, req, res);
    if (!req.macro_library.empty()) ctx->macro_library = req.macro_library;
    if (setup) setup(*ctx);
    try {
        run_classic(*ctx, req.source, req.classic_flags);
        res.finished = true;
    } catch (const StopRun& stop) {
        res.exit_code = end_stopped_run(*ctx, stop);
    }
    ctx->close_all();
    report_counts(*ctx, res);
    res.download_path = ctx->download_name;
    res.listing_path = ctx->listing_name;
    return res;
}

}  // namespace

bool land_outputs(OutputSet& outputs, const CompileRequest& req, CompileResult& res) {
    std::vector<std::string> inputs = res.dependencies;
    if (inputs.empty()) inputs.push_back(req.source);
    if (!req.macro_library.empty()) inputs.push_back(req.macro_library);
    if (!req.options_file.empty()) inputs.push_back(req.options_file);
    OutputSet::Problem problem;
    if (outputs.land(inputs, problem)) return true;
    fail(res, problem.path, problem.text);
    return false;
}

CompileRequest classic_request(const std::string& command_line) {
    CompileRequest req;
    req.classic = true;
    std::vector<std::string> words = split_command_line(command_line);
    if (!words.empty()) {
        req.source = words.front();
        req.classic_flags.assign(words.begin() + 1, words.end());
    }
    req.include_from_including_dir = false;
    req.options_file = default_options_file();
    req.collect_diagnostics = false;
    req.print_diagnostics = terminal_wanted();
    return req;
}

CompileResult compile(const CompileRequest& req) {
    return compile_with(req, {});
}

CompileResult compile_with(const CompileRequest& req, const ContextSetup& setup) {
    if (req.classic) return compile_classic(req, setup);
    CompileResult res;
    std::shared_ptr<FileSystem> lower = req.files ? req.files : std::make_shared<DiskFileSystem>();
    auto fs = std::make_shared<OverlayFileSystem>(lower);

    std::string source = lower->resolve_case(req.source);
    switch (lower->kind(source)) {
        case FileKind::regular: {
            // A source that exists but cannot be read says why.
            FILE* probe = lower->open(source, "r");
            if (!probe) {
                fail(res, req.source, std::string("cannot open the source: ") + strerror(errno));
                return res;
            }
            fclose(probe);
            break;
        }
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

    auto ctx = std::make_unique<PassContext>();
    ctx->fs_owner = fs;
    ctx->fs = fs.get();
    take_request(*ctx, req, res);
    ctx->macro_library = req.macro_library;
    if (ctx->macro_library.empty())
        ctx->macro_library = default_macro_library(*lower, req.source, req.installed_library);

    // Names: the working files, the log and the markers live in memory; the
    // download file and the listing too, unless they are to be written.
    const std::string out_dir = req.output_dir.empty() ? dir_of(req.source) : req.output_dir;
    const std::string stem = stem_of(req.source);
    ctx->source_name = req.source;
    name_outputs(*ctx, join(out_dir, stem));
    res.download_path = ctx->download_name;
    res.listing_path = ctx->listing_name;
    // The outputs are held under no name until the compilation has ended,
    // so a failed build never leaves a download file that looks up to date,
    // nor half of one, and a build that is killed leaves nothing. (On a
    // file system of the caller's they are written under passing names that
    // no other run takes, and renamed at the end.)
    OutputSet own_outputs;
    OutputSet* outputs = req.outputs ? req.outputs : &own_outputs;
    const bool on_disk = !req.files;
    std::string passing = ".";
    passing += random_name_part();
    passing += ".part";
    const std::string download_part = join(out_dir, "." + stem + ".LOD" + passing);
    const std::string listing_part = join(out_dir, "." + stem + ".LST" + passing);
    if (req.write_outputs) {
        if (lower->same_file(source, ctx->download_name) ||
            lower->same_file(source, ctx->listing_name)) {
            fail(res, req.source, "the source is one of its own outputs and would be overwritten");
            return res;
        }
        if (on_disk) {
            for (const std::string* name : {&ctx->download_name, &ctx->listing_name})
                fs->route(*name, outputs->holder(*name), *name);
        } else {
            fs->redirect(ctx->download_name, download_part);
            fs->redirect(ctx->listing_name, listing_part);
        }
    }
    if (!req.log_file.empty()) {
        if (on_disk)
            fs->route(ctx->log_name, outputs->holder(req.log_file), req.log_file);
        else
            fs->redirect(ctx->log_name, req.log_file);
    }
    if (on_disk) {
        auto scratch = std::make_shared<AnonymousFileSystem>(scratch_dir());
        for (const std::string& name : working_file_names(*ctx)) fs->route(name, scratch, name);
        if (!req.write_outputs && !req.return_outputs)
            for (const std::string* name : {&ctx->download_name, &ctx->listing_name})
                fs->route(*name, scratch, *name);
    }

    if (setup) setup(*ctx);
    if (!open_log(*ctx)) {
        fail(res, req.log_file, std::string("cannot create the log: ") + strerror(errno));
        return res;
    }
    std::unique_ptr<ChecksFeed> checks;
    if (req.checks && req.checks->enabled) {
        checks = std::make_unique<ChecksFeed>(*req.checks, *ctx);
        ctx->statement_observer = checks.get();
    }
    try {
        if (req.turbo) set_turbo(*ctx);
        open_files(*ctx);
        compile_opened(*ctx);
        res.finished = true;
        if (checks) res.findings = checks->finish();
    } catch (const StopRun& stop) {
        res.exit_code = end_stopped_run(*ctx, stop);
    }
    ctx->close_all();
    res.cancelled = req.cancel && req.cancel->load() && !res.finished;
    report_counts(*ctx, res);

    for (const checks::Finding& f : res.findings) {
        res.check_errors += f.level == checks::Level::error;
        res.check_warnings += f.level == checks::Level::warning;
    }
    if (req.log_file.empty()) res.log = fs->memory().content(ctx->log_name);
    if (!req.write_outputs && on_disk && !req.outputs) land_outputs(own_outputs, req, res);
    // With warnings as errors the checks' warnings count too.
    const bool good = res.finished && res.error_count == 0 && res.check_errors == 0 &&
                      !(req.warnings_are_errors && res.warning_count + res.check_warnings > 0);
    if (req.write_outputs && on_disk) {
        // Only a good compilation's download file and listing land.
        if (!good) {
            outputs->drop(ctx->download_name);
            outputs->drop(ctx->listing_name);
        }
        if (!req.outputs) land_outputs(own_outputs, req, res);
    } else if (req.write_outputs) {
        bool landed = good;
        for (const auto& [part, name] : {std::pair{download_part, ctx->download_name},
                                         std::pair{listing_part, ctx->listing_name}}) {
            if (landed && !lower->rename(part, name)) {
                fail(res, name, std::string("cannot write the output: ") + strerror(errno));
                landed = false;
            }
        }
        if (!landed) {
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
