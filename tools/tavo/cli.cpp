/*
 * Runs the tavo command line: run_tavo looks at the first word, hands the rest to a subcommand and
 * returns its exit status. The compiling subcommands share compile_command, which parses the
 * options, completes the request from the project settings, compiles, prints the results and then
 * lands the files. Those files wait in one OutputSet, so later steps can still add a report or
 * depfile, or drop the download file and listing. Parsing helpers return -1 to go on; a status of
 * 0 or more ends the command.
 */
#include "cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "checks_cli.h"
#include "command_line.h"
#include "core/terminal.h"
#include "core/version.h"
#include "fmt_command.h"
#include "lod_dump.h"
#include "lsp/server.h"
#include "pipeline/compile.h"
#include "pipeline/depfile.h"
#include "pipeline/resolve.h"
#include "project/project.h"
#include "report/export.h"
#include "report/report.h"
#include "report/timeline.h"
#include "report_json.h"

namespace tavo {

using tavoc::CompileRequest;
using tavoc::CompileResult;
using tavoc::Diagnostic;
using tavoc::Severity;

namespace {

// The last lines of kMainHelp spell out these numbers, so the two must change together.
constexpr int kOk = 0;
constexpr int kProgramErrors = 1;
constexpr int kUsage = 2;

const char* const kMainHelp =
    "usage: tavo COMMAND [OPTIONS] [ARGS]\n"
    "\n"
    "The TAVO compiler for the Orvik motion controller.\n"
    "\n"
    "commands:\n"
    "  build SOURCE    compile SOURCE into NAME.LOD and NAME.LST\n"
    "  check SOURCE    report the diagnostics of SOURCE (or - for standard input)\n"
    "  report SOURCE   compile SOURCE and write a report page with its planned moves\n"
    "  dump FILE.LOD   print a download file, every record decoded (--source, --diff)\n"
    "  fmt FILE...     lay out sources in the one layout (the download file stays)\n"
    "  init [DIR]      write a commented starter project file tavo.toml\n"
    "  lsp             run the language server on standard input and output\n"
    "  help [COMMAND]  show this help, or the help of COMMAND\n"
    "\n"
    "options:\n"
    "  -h, --help      show this help (also: tavo COMMAND --help)\n"
    "  --version       show the version\n"
    "\n"
    "Exit status: 0 success, 1 the program has errors, 2 usage errors and runs\n"
    "that could not finish.\n";

// An explicit mode decides alone. Automatic asks about standard error, where the text diagnostics
// go, and needs a terminal, a TERM other than "dumb" and no NO_COLOR; an empty NO_COLOR still
// counts as set.
bool want_color(ColorMode mode) {
    if (mode != ColorMode::automatic) return mode == ColorMode::always;
    const char* term = getenv("TERM");
    return isatty(STDERR_FILENO) == 1 && !getenv("NO_COLOR") && term && strcmp(term, "dumb") != 0;
}

// The program's own errors: the turbo pass's directive lines count as errors
// in the compiler's tally, but they are the toolchain's, told as notes.
int program_errors(const CompileResult& res) {
    // With error_count 5 and 3 turbo directives this gives 2. A program whose only errors are
    // directives gives 0, and compile_command then handles it through no_download.
    return res.error_count - res.turbo_directives;
}

// Parses the command line of a compiling subcommand. Returns -1 to go on,
// or the exit status.
int parse(int argc, char** argv, Options& o) {
    const char* name = argv[0];
    if (int status = read_command_line(argc, argv, o); status >= 0) return status;
    // Past these tests there is exactly one operand, which compile_command relies on when it reads
    // operands[0].
    if (o.operands.empty()) return usage_error(name, "no source file given");
    if (o.operands.size() > 1) return usage_error(name, "more than one source file given");
    if (o.operands[0] == "-" && o.command != kCheck)
        return usage_error(name, "standard input can only be checked ('tavo check -')");
    return -1;
}

// stat follows links, so a link to a directory counts. A missing path, or one that cannot be
// looked up, gives false.
bool is_directory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The order matters: the request must be complete before compile runs, and the report and depfile
// must join `outputs` before land_outputs. A return before that call leaves the set unlanded.
int compile_command(int argc, char** argv, Command command) {
    Options o;
    o.command = command;
    int status = parse(argc, argv, o);
    if (status >= 0) return status;
    const char* name = argv[0];
    const std::string source = o.operands[0];
    CompileRequest& req = o.request;
    req.source = source;

    if (command == kCheck) {
        req.write_outputs = false;
        req.return_outputs = false;
        if (source == "-") {
            std::string text;
            char buf[65536];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, stdin)) > 0) text.append(buf, n);
            // Standard input becomes a file in memory, layered over the disk under the name
            // o.stdin_name. req.source must be that same name, or compile would be asked for a
            // file called "-".
            auto files = std::make_shared<tavoc::OverlayFileSystem>(
                std::make_shared<tavoc::DiskFileSystem>());
            files->memory().add(o.stdin_name, std::move(text));
            req.files = files;
            req.source = o.stdin_name;
        }
    } else if (command == kReport) {
        // A report needs the records for its page, but neither the download file nor the listing.
        req.write_outputs = false;
        req.return_outputs = false;
        req.collect_records = true;
    }
    // The outputs are several files: standard output cannot hold them.
    if (command == kBuild && o.output == "-")
        return usage_error(name,
                           "-o names a directory; standard output ('-') takes the log, "
                           "the depfile or the report");
    // Must come before resolve_build, which completes the request from o.settings. After it the
    // directory is read from req, since the project file may name one too.
    if (command == kBuild && !o.output.empty()) o.settings.output_dir = o.output;
    ProjectError project_error;
    if (!tavoc::resolve_build(o.settings, req, project_error, &o.checks.settings)) {
        fprintf(stderr, "%s\n", project_error.text().c_str());
        return kUsage;
    }
    if (command == kBuild) {
        if (!req.output_dir.empty()) {
            // A missing output directory (named here or in the project
            // file) is made, as make rules expect.
            std::error_code ec;
            // create_directories makes missing parents as well and puts an error into ec instead
            // of throwing. If the path exists but is a plain file, ec stays clear and the message
            // below falls back to "not a directory".
            if (access(req.output_dir.c_str(), F_OK) != 0)
                std::filesystem::create_directories(req.output_dir, ec);
            if (!is_directory(req.output_dir)) {
                fprintf(stderr, "tavo build: %s: %s\n", req.output_dir.c_str(),
                        ec ? ec.message().c_str() : "not a directory");
                return kUsage;
            }
        }
        std::string dir = req.output_dir;
        // The compiled files then go beside the source: "cells/a.hll" gives "cells/" and "a.hll"
        // gives ".". Keeping the slash makes "/a.hll" give "/" and not an empty name.
        if (dir.empty()) {
            size_t slash = source.rfind('/');
            dir = slash == std::string::npos ? "." : source.substr(0, slash + 1);
        }
        // Tells of a read-only directory before any compiling is done. A path that is no directory
        // passes this test, and the compilation goes ahead.
        if (access(dir.c_str(), W_OK) != 0 && is_directory(dir)) {
            fprintf(stderr, "tavo build: %s: cannot write into the directory: %s\n", dir.c_str(),
                    strerror(errno));
            return kUsage;
        }
        // A build needs the records only for the page asked for with a report option.
        req.collect_records = !o.report.empty();
    }

    // Every file the command writes lands together at the end, or none.
    tavoc::OutputSet outputs;
    if (command != kCheck) req.outputs = &outputs;
    req.warnings_are_errors = o.werror;
    CompileResult res = tavoc::compile(req);
    tavoc::RenderOptions render;
    render.color = want_color(o.color);
    render.werror = o.werror;
    // Takes res by reference, so it prints the fatal diagnostics as they stand when it is called,
    // after compile or after land_outputs.
    auto failed = [&] {
        for (const Diagnostic& d : res.diagnostics)
            if (d.severity == Severity::fatal)
                fprintf(stderr, "tavo %s: %s: %s\n", name, d.file.c_str(), d.text.c_str());
        return kUsage;
    };
    // Comes before write_results, so a failed compilation produces no JSON or SARIF document.
    if (res.failed) return failed();
    write_results(res, o.checks.format, render, program_errors(res), stdout);

    // Turbo mode's directives are no statements and have no record: the
    // download file of a turbo build cannot be made.
    const bool no_download = res.turbo_directives > 0 && command == kBuild;
    // Errors from the checks count even without werror. With werror, a single warning and no
    // errors is enough to make the build bad.
    bool bad = program_errors(res) > 0 || res.check_errors > 0 ||
               (o.werror && (res.warning_count > 0 || res.check_warnings > 0));
    // The page is added for a bad program too; the drops below take out only the download file and
    // the listing.
    if (command == kReport || !o.report.empty()) {
        std::string page = o.report;
        if (command == kReport) {
            page = o.output;
            if (page.empty()) {
                // A dot counts as an extension only after the last slash. For csv, "cells/a.hll"
                // becomes "cells/a.csv" and "cells.d/a" becomes "cells.d/a.csv". o.format is the
                // format of the page; that of the diagnostics is o.checks.format.
                size_t dot = source.rfind('.');
                size_t slash = source.rfind('/');
                bool has_ext =
                    dot != std::string::npos && (slash == std::string::npos || dot > slash);
                page = (has_ext ? source.substr(0, dot) : source) + "." + o.format;
            }
        }
        tavoc::ReportOptions report;
        report.source = source;
        report.turbo = req.turbo;
        report.download_written = command == kBuild;
        report.project = req.project.get();
        // The csv and json forms belong to the report command; the page of a build goes through
        // render_report whatever o.format says.
        const std::string text =
            command == kReport && o.format == "csv"
                ? tavoc::profiles_csv(tavoc::build_timelines(res),
                                      tavoc::ReportAxes(report.project), o.sample_every)
            : command == kReport && o.format == "json"
                ? report_json(res, source, report.download_written, report.project)
                : tavoc::render_report(res, report);
        // errno is read right after the failed write; a call put between them could change it.
        if (!outputs.write(page, text)) {
            fprintf(stderr, "tavo %s: %s: cannot write the report: %s\n", name, page.c_str(),
                    strerror(errno));
            return kUsage;
        }
    }
    if (command == kBuild && (bad || no_download)) {
        // Warnings made errors keep the download file and listing out too.
        outputs.drop(res.download_path);
        outputs.drop(res.listing_path);
    }
    // The write stands last in the condition, so it is tried only when the build keeps its files
    // and a depfile was asked for. The body runs only if that write fails.
    if (command == kBuild && !bad && !no_download && res.finished && !o.depfile.empty() &&
        !outputs.write(o.depfile, tavoc::make_rule(res))) {
        fprintf(stderr, "tavo build: %s: cannot write the depfile: %s\n", o.depfile.c_str(),
                strerror(errno));
        return kUsage;
    }
    if (!tavoc::land_outputs(outputs, req, res)) return failed();
    // Tested before no_download and bad, so an unfinished run gives 2 even when the program also
    // has errors.
    if (!res.finished) return kUsage;
    // A program with three directives and no other errors is not bad, yet it ends with status 1
    // here because the build made no download file.
    if (no_download) {
        fprintf(stderr,
                "tavo build: no download file written: turbo directives have no instruction "
                "encoding (%d in this program)\n",
                res.turbo_directives);
        return kProgramErrors;
    }
    return bad ? kProgramErrors : kOk;
}

int version() {
    printf("tavo %s\n", tavoc::version_text().c_str());
    return kOk;
}

// Puts "tavo dump" in place of argv[0] as the program name. args only borrows its pointers, so
// self and argv must outlive the call.
int dump(int argc, char** argv) {
    std::string self = "tavo dump";
    std::vector<const char*> args{self.c_str()};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    return tavodump::run_tavodump(static_cast<int>(args.size()), args.data(), stdout, stderr);
}

int language_server(int argc, char** argv) {
    Options o;
    o.command = kLsp;
    if (int status = read_command_line(argc, argv, o); status >= 0) return status;
    if (!o.operands.empty())
        return usage_error("lsp", "unexpected argument '" + o.operands[0] + "'");
    // Standard input and output belong to the server from here on, so nothing else may be printed
    // to stdout on this path. The settings are passed on without a call to resolve_build.
    return tavoc::run_language_server(stdin, stdout, o.settings);
}

// tavo init [DIR]: the commented starter project file, never over an
// existing one.
int init_command(int argc, char** argv) {
    Options o;
    o.command = kInit;
    if (int status = read_command_line(argc, argv, o); status >= 0) return status;
    if (o.operands.size() > 1) return usage_error("init", "more than one directory given");
    std::string dir = o.operands.empty() ? "." : o.operands[0];
    std::string path = dir == "." ? kProjectFileName : dir + "/" + kProjectFileName;
    // O_EXCL makes the test for an existing file and its creation one step, so a file made
    // meanwhile by another process is not overwritten. DIR itself is not created; if it is
    // missing, open fails.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
        fprintf(stderr, "tavo init: %s: %s\n", path.c_str(),
                errno == EEXIST ? "a project file is there already; it is left as it is"
                                : strerror(errno));
        return kUsage;
    }
    const std::string text = starter_project_text();
    // A short write counts as a failure too.
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close stands first so that it runs even after a failed write, and its own error also clears
    // ok.
    ok = close(fd) == 0 && ok;
    if (!ok) {
        fprintf(stderr, "tavo init: %s: cannot write: %s\n", path.c_str(), strerror(errno));
        // Without this a partial file would stay and make the next init refuse with EEXIST. It
        // comes after the message because unlink may change errno. O_EXCL ensures that the file
        // was created by this run.
        unlink(path.c_str());
        return kUsage;
    }
    printf("wrote %s\n", path.c_str());
    return kOk;
}

int unknown_command(const std::string& command) {
    fprintf(stderr, "tavo: unknown command '%s'\nTry 'tavo --help' for more information.\n",
            command.c_str());
    return kUsage;
}

// "tavo help COMMAND": the help COMMAND --help prints.
int help(int argc, char** argv) {
    if (argc < 2) {
        fputs(kMainHelp, stdout);
        return kOk;
    }
    std::string topic = argv[1];
    if (topic == "dump") {
        // The help of dump comes from its own parser, so it is run with --help. args[0] only fills
        // the place of the name, which dump replaces.
        char flag[] = "--help";
        char* args[] = {argv[1], flag};
        return dump(2, args);
    }
    Command c;
    if (!find_command(topic, c)) return unknown_command(topic);
    fputs(command_help(c).c_str(), stdout);
    return kOk;
}

}  // namespace

int run_tavo(int argc, char** argv) {
    // Help nobody asked for goes to standard error with status 2; help that was asked for goes to
    // standard output with status 0.
    if (argc < 2) {
        fputs(kMainHelp, stderr);
        return kUsage;
    }
    std::string command = argv[1];
    // The subcommand sees its own name as argv[0] ("build", ...).
    int sub_argc = argc - 1;
    char** sub_argv = argv + 1;
    // The count of 1 makes help ignore further words: "tavo -h build" prints the main help, while
    // "tavo help build" prints that of build.
    if (command == "-h" || command == "--help") return help(1, sub_argv);
    if (command == "help") return help(sub_argc, sub_argv);
    if (command == "--version" || command == "version") return version();
    if (command == "dump") return dump(sub_argc, sub_argv);
    if (command == "lsp") return language_server(sub_argc, sub_argv);
    if (command == "fmt") return fmt_command(sub_argc, sub_argv);
    if (command == "init") return init_command(sub_argc, sub_argv);
    Command c;
    // Must stay below the branches above: lsp and init have Command values too, and a match here
    // would run them as compilations.
    if (find_command(command, c)) return compile_command(sub_argc, sub_argv, c);
    // An empty first argument is no option and is reported as an unknown command.
    if (!command.empty() && command[0] == '-') {
        fprintf(stderr, "tavo: unrecognized option '%s'\nTry 'tavo --help' for more information.\n",
                command.c_str());
        return kUsage;
    }
    return unknown_command(command);
}

}  // namespace tavo
