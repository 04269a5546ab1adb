// libFuzzer target of the compile API as its in-memory clients use it: the
// files of one input (see fuzz_input.h) compiled from a memory file system
// and through an overlay (the source unsaved in memory, the rest on disk),
// with the records collected and the report rendered. Each result must be
// the on-disk run's: the same counts, diagnostics, records, download file,
// listing and log.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_workdir.h"
#include "pipeline/compile.h"
#include "report/report.h"

namespace fs = std::filesystem;

namespace {

fs::path g_dir;

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
    fprintf(stderr, "tavo_api_fuzz: %s differs %s\n", what, detail.c_str());
    abort();
}

tavoc::CompileResult run(std::shared_ptr<tavoc::FileSystem> files, bool turbo, bool has_options) {
    tavoc::CompileRequest req;
    req.source = "prog.hll";
    req.turbo = turbo;
    req.write_outputs = false;
    req.collect_records = true;
    if (has_options) req.options_file = "opts.reg";
    req.files = std::move(files);
    return tavoc::compile(req);
}

void compare(const tavoc::CompileResult& a, const tavoc::CompileResult& b, const char* which) {
    const std::string run = which;
    if (a.finished != b.finished || a.failed != b.failed || a.exit_code != b.exit_code)
        fail("the outcome", run);
    if (a.error_count != b.error_count || a.warning_count != b.warning_count ||
        a.turbo_directives != b.turbo_directives)
        fail("the counts", run);
    if (a.instructions != b.instructions || a.program_size != b.program_size ||
        a.checksum != b.checksum)
        fail("the program's size", run);
    if (a.download != b.download) fail("the download file", run);
    if (a.listing != b.listing) fail("the listing", run);
    if (a.log != b.log) fail("the log", run);
    if (a.diagnostics.size() != b.diagnostics.size()) fail("the number of diagnostics", run);
    for (size_t i = 0; i < a.diagnostics.size(); ++i) {
        const tavoc::Diagnostic& x = a.diagnostics[i];
        const tavoc::Diagnostic& y = b.diagnostics[i];
        if (x.severity != y.severity || x.number != y.number || x.text != y.text ||
            x.file != y.file || x.line != y.line || x.column != y.column ||
            x.end_column != y.end_column || x.source_line != y.source_line)
            fail("a diagnostic", run + " " + std::to_string(i));
    }
    if (a.records.size() != b.records.size()) fail("the number of records", run);
    for (size_t i = 0; i < a.records.size(); ++i)
        if (a.records[i].words != b.records[i].words || a.records[i].line != b.records[i].line)
            fail("a record", run + " " + std::to_string(i));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_dir = tavoc::fuzz::enter_fuzz_workdir("tavo-api-fuzz");
    if (g_dir.empty()) abort();
    // The listing's page headers carry the build's date.
    setenv("SOURCE_DATE_EPOCH", "0", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tavoc::fuzz::FuzzFiles f = tavoc::fuzz::split_fuzz_input(data, size);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(g_dir, ec)) fs::remove_all(e.path(), ec);
    tavoc::fuzz::write_fuzz_files(g_dir, f);
    if (f.has_options) fs::rename(g_dir / "config/orvik/registry.reg", g_dir / "opts.reg", ec);

    auto memory = std::make_shared<tavoc::MemoryFileSystem>();
    memory->add("prog.hll", f.source);
    if (f.has_include) memory->add("inc.hll", f.include);
    if (f.has_options) memory->add("opts.reg", f.options);
    if (f.has_library) memory->add("hll/system.lib", f.library);
    auto disk = std::make_shared<tavoc::DiskFileSystem>();
    auto overlay = std::make_shared<tavoc::OverlayFileSystem>(disk);
    overlay->memory().add("prog.hll", f.source);
    fs::remove(g_dir / "prog.hll", ec);  // only the unsaved buffer holds it

    for (bool turbo : {false, true}) {
        tavoc::CompileResult in_memory = run(memory, turbo, f.has_options);
        tavoc::CompileResult through_overlay = run(overlay, turbo, f.has_options);
        tavoc::fuzz::write_fuzz_files(g_dir, f);
        if (f.has_options) fs::rename(g_dir / "config/orvik/registry.reg", g_dir / "opts.reg", ec);
        tavoc::CompileResult on_disk = run(disk, turbo, f.has_options);
        fs::remove(g_dir / "prog.hll", ec);
        // An include of a file outside the input's own (an absolute name)
        // reads something memory does not hold.
        bool own_files = true;
        for (const std::string& dep : on_disk.dependencies)
            if (dep != "prog.hll" && dep != "inc.hll" && dep != "hll/system.lib") own_files = false;
        if (own_files) compare(in_memory, on_disk, "in memory");
        compare(through_overlay, on_disk, "through the overlay");

        tavoc::ReportOptions report;
        report.source = "prog.hll";
        report.turbo = turbo;
        if (tavoc::render_report(in_memory, report).empty()) fail("the report", "(empty)");
    }
    return 0;
}
