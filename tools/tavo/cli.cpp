#include "cli.h"

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/options.h"
#include "core/terminal.h"
#include "fmt_command.h"
#include "lod_dump.h"
#include "lsp/server.h"
#include "pipeline/compile.h"
#include "report/report.h"

#ifndef TAVO_PROJECT_VERSION
#define TAVO_PROJECT_VERSION "0"
#endif

namespace tavo {

using tavoc::CompileRequest;
using tavoc::CompileResult;
using tavoc::Diagnostic;
using tavoc::Severity;

namespace {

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
    "  dump FILE.LOD   print the header and records of a download file\n"
    "  fmt FILE...     lay out sources in the one layout (the download file stays)\n"
    "  lsp             run the language server on standard input and output\n"
    "\n"
    "options:\n"
    "  -h, --help      show this help (also: tavo COMMAND --help)\n"
    "  --version       show the versions\n"
    "\n"
    "Exit status: 0 success, 1 the program has errors, 2 usage errors and runs\n"
    "that could not finish.\n";

const char* const kCompileOptions =
    "  -I DIR             look for include files in DIR too (after the including\n"
    "                     file's directory and the working directory)\n"
    "  --turbo            turbo mode\n"
    "  --werror           treat warnings as errors\n"
    "  --library FILE     the macro library (default: hll/system.lib beside the\n"
    "                     source, else in the working directory)\n"
    "  --options FILE     the controller options, a registry export (default:\n"
    "                     $XDG_CONFIG_HOME/orvik/registry.reg)\n"
    "  --color=WHEN       colour the diagnostics: auto (default), always, never\n"
    "  -h, --help         show this help\n";

const char* const kBuildHelp =
    "usage: tavo build [OPTIONS] SOURCE\n"
    "\n"
    "Compiles SOURCE and writes NAME.LOD and NAME.LST, only when it compiles\n"
    "without errors. Diagnostics go to standard error.\n"
    "\n"
    "options:\n"
    "  -o DIR             write the outputs into DIR (default: the source's directory)\n"
    "  --depfile FILE     write a make rule naming every file the outputs depend on\n"
    "  --log FILE         write the compiler's log to FILE\n"
    "  --report FILE      write the compile report page to FILE\n";

const char* const kCheckHelp =
    "usage: tavo check [OPTIONS] SOURCE\n"
    "\n"
    "Compiles SOURCE (- reads standard input) and reports its diagnostics on\n"
    "standard error; writes no files.\n"
    "\n"
    "options:\n"
    "  --stdin-name NAME  the file name diagnostics give standard input (and the\n"
    "                     directory its include files are looked for in)\n";

const char* const kReportHelp =
    "usage: tavo report [OPTIONS] SOURCE\n"
    "\n"
    "Compiles SOURCE and writes a self-contained HTML page: the diagnostics, the\n"
    "program map, and position, velocity and acceleration of every planned move.\n"
    "\n"
    "options:\n"
    "  -o FILE            the page (default: NAME.html beside the source)\n";

enum class Command { build, check, report };

struct Options {
    Command command = Command::build;
    CompileRequest request;
    std::string source;
    std::string output_dir;
    std::string depfile;
    std::string report;
    std::string stdin_name = "<stdin>";
    bool werror = false;
    int color = -1;  // -1 auto, 0 never, 1 always
};

int usage_error(const char* command, const char* fmt, const char* arg = "") {
    fprintf(stderr, "tavo %s: ", command);
    fprintf(stderr, fmt, arg);
    fprintf(stderr, "\nTry 'tavo %s --help' for more information.\n", command);
    return kUsage;
}

bool want_color(int setting) {
    if (setting >= 0) return setting == 1;
    const char* term = getenv("TERM");
    return isatty(STDERR_FILENO) == 1 && !getenv("NO_COLOR") && term && strcmp(term, "dumb") != 0;
}

// A make rule: targets and prerequisites with blanks, '#' and '$' escaped
// as make reads them.
std::string make_escape(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == ' ' || c == '\t' || c == '#' || c == '\\') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

bool write_file(const std::string& path, const std::string& text) {
    std::string part = path + ".part";
    FILE* f = fopen(part.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = fclose(f) == 0 && ok;
    if (ok) ok = rename(part.c_str(), path.c_str()) == 0;
    if (!ok) remove(part.c_str());
    return ok;
}

void print_diagnostics(const CompileResult& res, bool color) {
    for (const Diagnostic& d : res.diagnostics) tavoc::render_diagnostic(stderr, d, color);
    if (res.error_count || res.warning_count)
        fprintf(stderr, "%d error%s and %d warning%s generated.\n", res.error_count,
                res.error_count == 1 ? "" : "s", res.warning_count,
                res.warning_count == 1 ? "" : "s");
}

// Parses the options shared by build, check and report, and each one's own.
// Returns -1 to go on, or the exit status.
int parse(int argc, char** argv, Options& o) {
    const char* name = argv[0];
    enum { kTurbo = 256, kWerror, kDepfile, kLog, kColor, kStdinName, kLibrary, kOpts, kReport };
    static const option kLong[] = {
        {"help", no_argument, nullptr, 'h'},
        {"output", required_argument, nullptr, 'o'},
        {"include", required_argument, nullptr, 'I'},
        {"turbo", no_argument, nullptr, kTurbo},
        {"werror", no_argument, nullptr, kWerror},
        {"depfile", required_argument, nullptr, kDepfile},
        {"log", required_argument, nullptr, kLog},
        {"color", required_argument, nullptr, kColor},
        {"colour", required_argument, nullptr, kColor},
        {"stdin-name", required_argument, nullptr, kStdinName},
        {"library", required_argument, nullptr, kLibrary},
        {"options", required_argument, nullptr, kOpts},
        {"report", required_argument, nullptr, kReport},
        {nullptr, 0, nullptr, 0},
    };
    o.request.options_file = tavoc::default_options_file();
    optind = 1;
    opterr = 0;
    int c;
    int index = -1;
    while ((c = getopt_long(argc, argv, "ho:I:", kLong, &index)) != -1) {
        bool own = true;
        switch (c) {
            case 'h':
                fputs(o.command == Command::build   ? kBuildHelp
                      : o.command == Command::check ? kCheckHelp
                                                    : kReportHelp,
                      stdout);
                fputs("\ncompile options:\n", stdout);
                fputs(kCompileOptions, stdout);
                return kOk;
            case 'o':
                own = o.command != Command::check;
                o.output_dir = optarg;
                break;
            case 'I':
                o.request.include_dirs.emplace_back(optarg);
                break;
            case kTurbo:
                o.request.turbo = true;
                break;
            case kWerror:
                o.werror = true;
                break;
            case kDepfile:
                own = o.command == Command::build;
                o.depfile = optarg;
                break;
            case kLog:
                own = o.command == Command::build;
                o.request.log_file = optarg;
                break;
            case kReport:
                own = o.command == Command::build;
                o.report = optarg;
                break;
            case kStdinName:
                own = o.command == Command::check;
                o.stdin_name = optarg;
                break;
            case kLibrary:
                o.request.macro_library = optarg;
                break;
            case kOpts:
                o.request.options_file = optarg;
                break;
            case kColor:
                if (strcmp(optarg, "auto") == 0)
                    o.color = -1;
                else if (strcmp(optarg, "always") == 0)
                    o.color = 1;
                else if (strcmp(optarg, "never") == 0)
                    o.color = 0;
                else
                    return usage_error(
                        name, "invalid argument '%s' for --color (auto, always, never)", optarg);
                break;
            case ':':
                return usage_error(name, "option '%s' requires an argument", argv[optind - 1]);
            default:
                return usage_error(name, "unknown option '%s'", argv[optind - 1]);
        }
        if (!own) {
            std::string option = index >= 0 ? std::string("--") + kLong[index].name
                                            : std::string("-") + static_cast<char>(c);
            return usage_error(name, "unknown option '%s'", option.c_str());
        }
        index = -1;
    }
    if (optind >= argc) return usage_error(name, "no source file given%s");
    if (optind + 1 < argc) return usage_error(name, "more than one source file given%s");
    o.source = argv[optind];
    if (o.source == "-" && o.command != Command::check)
        return usage_error(name, "standard input can only be checked ('tavo check -')%s");
    return -1;
}

bool is_directory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int compile_command(int argc, char** argv, Command command) {
    Options o;
    o.command = command;
    int status = parse(argc, argv, o);
    if (status >= 0) return status;
    const char* name = argv[0];
    CompileRequest& req = o.request;
    req.source = o.source;

    if (command == Command::check) {
        req.write_outputs = false;
        req.return_outputs = false;
        if (o.source == "-") {
            std::string text;
            char buf[65536];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, stdin)) > 0) text.append(buf, n);
            auto files = std::make_shared<tavoc::OverlayFileSystem>(
                std::make_shared<tavoc::DiskFileSystem>());
            files->memory().add(o.stdin_name, std::move(text));
            req.files = files;
            req.source = o.stdin_name;
        }
    } else if (command == Command::report) {
        req.write_outputs = false;
        req.return_outputs = false;
        req.collect_records = true;
    } else {
        if (!o.output_dir.empty()) {
            if (!is_directory(o.output_dir)) {
                fprintf(stderr, "tavo build: %s: %s\n", o.output_dir.c_str(),
                        access(o.output_dir.c_str(), F_OK) == 0 ? "not a directory"
                                                                : "no such directory");
                return kUsage;
            }
            req.output_dir = o.output_dir;
        }
        std::string dir = req.output_dir;
        if (dir.empty()) {
            size_t slash = o.source.rfind('/');
            dir = slash == std::string::npos ? "." : o.source.substr(0, slash + 1);
        }
        if (access(dir.c_str(), W_OK) != 0 && is_directory(dir)) {
            fprintf(stderr, "tavo build: %s: cannot write into the directory: %s\n", dir.c_str(),
                    strerror(errno));
            return kUsage;
        }
        req.collect_records = !o.report.empty();
    }

    CompileResult res = tavoc::compile(req);
    bool color = want_color(o.color);
    if (res.failed) {
        for (const Diagnostic& d : res.diagnostics)
            if (d.severity == Severity::fatal)
                fprintf(stderr, "tavo %s: %s: %s\n", name, d.file.c_str(), d.text.c_str());
        return kUsage;
    }
    print_diagnostics(res, color);

    if (command == Command::report || !o.report.empty()) {
        std::string page = o.report;
        if (command == Command::report) {
            page = o.output_dir;
            if (page.empty()) {
                size_t dot = o.source.rfind('.');
                size_t slash = o.source.rfind('/');
                bool has_ext =
                    dot != std::string::npos && (slash == std::string::npos || dot > slash);
                page = (has_ext ? o.source.substr(0, dot) : o.source) + ".html";
            }
        }
        tavoc::ReportOptions report;
        report.source = o.source;
        report.turbo = req.turbo;
        if (!write_file(page, tavoc::render_report(res, report))) {
            fprintf(stderr, "tavo %s: %s: cannot write the report: %s\n", name, page.c_str(),
                    strerror(errno));
            return kUsage;
        }
    }

    if (!res.finished) return kUsage;
    bool bad = res.error_count > 0 || (o.werror && res.warning_count > 0);
    if (command == Command::build && !bad && !o.depfile.empty()) {
        std::string rule =
            make_escape(res.download_path) + " " + make_escape(res.listing_path) + ":";
        for (const std::string& dep : res.dependencies) rule += " " + make_escape(dep);
        rule += "\n";
        if (!write_file(o.depfile, rule)) {
            fprintf(stderr, "tavo build: %s: cannot write the depfile: %s\n", o.depfile.c_str(),
                    strerror(errno));
            return kUsage;
        }
    }
    return bad ? kProgramErrors : kOk;
}

int version() {
    printf("tavo %s\nTAVO compiler version 5.000\n", TAVO_PROJECT_VERSION);
    return kOk;
}

}  // namespace

int run_tavo(int argc, char** argv) {
    if (argc < 2) {
        fputs(kMainHelp, stderr);
        return kUsage;
    }
    std::string command = argv[1];
    if (command == "-h" || command == "--help" || command == "help") {
        fputs(kMainHelp, stdout);
        return kOk;
    }
    if (command == "--version" || command == "version") return version();
    // The subcommand sees its own name as argv[0] ("build", ...).
    int sub_argc = argc - 1;
    char** sub_argv = argv + 1;
    if (command == "build") return compile_command(sub_argc, sub_argv, Command::build);
    if (command == "check") return compile_command(sub_argc, sub_argv, Command::check);
    if (command == "report") return compile_command(sub_argc, sub_argv, Command::report);
    if (command == "fmt") return fmt_command(sub_argc, sub_argv);
    if (command == "dump") {
        std::string self = "tavo dump";
        std::vector<const char*> args{self.c_str()};
        for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
        return tavodump::run_tavodump(static_cast<int>(args.size()), args.data(), stdout, stderr);
    }
    if (command == "lsp") {
        for (int i = 2; i < argc; ++i) {
            std::string a = argv[i];
            if (a == "-h" || a == "--help") {
                puts(
                    "usage: tavo lsp [--stdio]\n\nRuns the language server over standard input "
                    "and output.");
                return kOk;
            }
            if (a != "--stdio") return usage_error("lsp", "unknown option '%s'", argv[i]);
        }
        return tavoc::run_language_server(stdin, stdout);
    }
    fprintf(stderr, "tavo: unknown command '%s'\nTry 'tavo --help' for more information.\n",
            command.c_str());
    return kUsage;
}

}  // namespace tavo
