#include "pipeline/run.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "compile/statement_loop.h"
#include "core/diagnostics.h"
#include "core/options.h"
#include "core/output.h"
#include "core/terminal.h"
#include "lexer/tokenizer.h"
#include "pipeline/overlapped_pass_1.h"
#include "prep/prep.h"

namespace tavoc {

namespace {

void remove_file(CompileContext& ctx, const std::string& name) {
    if (!name.empty()) ctx.fs->remove(name);
}

// The build's date from SOURCE_DATE_EPOCH (seconds since 1970, UTC), so that
// two builds of one source give the same listing; false when it is not set
// or is not such a number (up to the last second of the year 9999, which
// the four-digit year of the date text holds).
bool source_date_epoch(struct tm& t) {
    const char* text = getenv("SOURCE_DATE_EPOCH");
    if (!text || !*text) return false;
    long long seconds = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9' || seconds > 253402300799LL) return false;
        seconds = seconds * 10 + (*p - '0');
    }
    if (seconds > 253402300799LL) return false;
    time_t when = static_cast<time_t>(seconds);
    return gmtime_r(&when, &t) != nullptr;
}

// The local date and time as the 24-character text of the listing page
// header ("Tue Dec 22 00:56:41 2026") followed by a line feed. Day and month
// names are English whatever the user's locale.
std::string take_date_text() {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    struct tm t;
    if (!source_date_epoch(t)) {
        time_t now = time(nullptr);
        localtime_r(&now, &t);
    }
    char buf[64];
    snprintf(buf, sizeof buf, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[t.tm_wday % 7],
             kMonths[t.tm_mon % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 1900 + t.tm_year);
    return buf;
}

}  // namespace

namespace {

void banner(CompileContext& ctx) {
    log_printf(ctx, "\n Halvern, Inc.");
    float version =
        static_cast<float>(ctx.version_major) + static_cast<float>(ctx.version_minor) / 1000.0f;
    log_printf(ctx, "\n Orvik TAVO Compiler, Version %4.3f\n\n", static_cast<double>(version));
    log_printf(ctx, "----------------------------------\n\n");
}

}  // namespace

std::vector<std::string> split_command_line(const std::string& line) {
    std::vector<std::string> tokens;
    std::string cur;
    for (char c : line) {
        if (c == ' ' || c == ',' || c == '\t' || c == '\n') {
            if (!cur.empty()) tokens.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) tokens.push_back(cur);
    return tokens;
}

namespace {

void usage(CompileContext& ctx) {
    log_printf(ctx, " ERROR: No input file name.\n\n");
    log_printf(ctx, " >> Usage: TAVOC filename(.hll)\n\n");
    log_printf(ctx, "       filename:\n");
    log_printf(ctx, "          The name of the TAVO source file.  The (.hll)\n");
    log_printf(ctx, "          is assumed if an extension is not specified.\n\n");
}

// Resets the counters of pass 2 (the listing, the download totals, the
// diagnostics, the blocks and the programs).
void reset_for_pass_2(PassContext& ctx) {
    ctx.error_count = 0;
    ctx.warning_count = 0;
    ctx.line.number = 0;
    ctx.listing_out.page = 0;
    ctx.listing_address = 0;
    ctx.download_out.checksum = 0;
    ctx.download_out.program_size = 0;
    BlockState& b = ctx.blocks;
    b.if_count = b.else_count = b.endif_count = b.while_count = b.wend_count = 0;
    ProgramState& p = ctx.programs;
    p.pass1_label_count = p.label_count;
    ctx.lex.known_labels = p.labels;
    ctx.lex.known_label_count = p.pass1_label_count;
    p.label_count = 0;
    p.end_count = 0;
    ctx.listing_out.line_on_page = 50;
}

}  // namespace

void run_classic(PassContext& ctx, const std::string& source,
                 const std::vector<std::string>& flags) {
    if (!open_log(ctx)) {
        fprintf(stderr, "tavoc: cannot create the log file %s in the working directory\n",
                kLogName);
        throw StopRun{kExitAbort, {}};
    }

    // The command line: the source, then the flags in order.
    if (source.empty()) {
        usage(ctx);
        ctx.close_all();
        create_marker(ctx, kMarkerErr);
        create_marker(ctx, kMarkerOk);
        throw StopRun{0, {}};
    }
    for (std::string flag : flags) {
        for (char& c : flag) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        if (flag == "/turbo") {
            set_turbo(ctx);
        } else {
            log_printf(ctx, " WARNING: Invalid input flag '%s' ignored\n\n", flag.c_str());
            create_marker(ctx, kMarkerWrn);
        }
    }

    name_files(ctx, source);
    open_files(ctx);
    compile_opened(ctx);
}

bool open_log(CompileContext& ctx) {
    // The markers of an earlier run go first, then the log.
    ctx.fs->remove(ctx.marker_dir + kMarkerErr);
    ctx.fs->remove(ctx.marker_dir + kMarkerWrn);
    ctx.fs->remove(ctx.marker_dir + kMarkerOk);
    ctx.log = ctx.fs->open(ctx.log_name, "w");
    if (!ctx.log) return false;
    init_header(ctx);
    banner(ctx);
    ctx.last_stage_message.clear();
    return true;
}

void set_turbo(CompileContext& ctx) {
    ctx.turbo_mode = true;
    log_printf(ctx, " TURBO Mode is on.\n\n");
}

void compile_opened(PassContext& ctx) {
    // Source preparation, as one chain unless a stage stops; pass 1 reads
    // the chain's text as it is written.
    const Prepared prepared = prepare_with_pass_1(ctx);
    if (prepared == Prepared::not_prepared) {
        expand_includes(ctx);
        if (ctx.temp) {
            fclose(ctx.temp);
            ctx.temp = nullptr;
        }
        if (ctx.source) {
            fclose(ctx.source);
            ctx.source = nullptr;
        }
        apply_defines(ctx);
        expand_macros(ctx);
        split_expressions(ctx);
        if (ctx.turbo_mode) turbo_pass(ctx);
    }

    // The compile input: the prepared text, or the turbo file.
    const std::string& input_name = ctx.turbo_mode ? ctx.turbo_name : ctx.temp_name;
    ctx.compile_input = ctx.fs->open(input_name, "r");
    if (!ctx.compile_input) {
        log_printf(ctx, ctx.turbo_mode ? "\n\nCannot open Turbo file(.TRB)\n\n"
                                       : "\n\nCannot reopen Temporary file(.TMP)\n\n");
        throw StopRun{0, {}};
    }
    constexpr size_t kInputBuffer = 256 * 1024;
    if (!ctx.compile_input_buffer) ctx.compile_input_buffer.reset(new char[kInputBuffer]);
    setvbuf(ctx.compile_input, ctx.compile_input_buffer.get(), _IOFBF, kInputBuffer);
    ctx.lex.input = ctx.compile_input;

    // Pass 1 counts records and fills the label and block tables.
    if (prepared != Prepared::with_pass_1) {
        ctx.blocks.if_stack.depth = ctx.blocks.else_stack.depth = ctx.blocks.while_stack.depth = 0;
        reset_reader(ctx);
        ctx.instruction_counter = 1;
        ctx.output_enabled = false;
        compile_pass(ctx, 1);
    }

    // Pass 2: fresh listing and download file, the header and the initial record.
    ctx.in_plc_program = false;
    ctx.time_factor = 1.0;
    ctx.position_factor = 1.0;
    ctx.output_enabled = true;
    rewind(ctx.compile_input);
    if (ctx.listing) fclose(ctx.listing);
    if (ctx.download) fclose(ctx.download);
    ctx.download = nullptr;
    ctx.listing = ctx.fs->open(ctx.listing_name, "w");
    if (!ctx.listing) {
        log_printf(ctx, "\n ERROR: Cannot open %s as listing file!\n\n", ctx.listing_name.c_str());
        throw StopRun{0, {}};
    }
    ctx.download = ctx.fs->open(ctx.download_name, "wb");
    if (!ctx.download) {
        log_printf(ctx, "\n ERROR: Cannot open %s as download file!\n\n",
                   ctx.download_name.c_str());
        throw StopRun{0, {}};
    }
    reset_for_pass_2(ctx);
    write_header(ctx);
    ctx.instruction_counter = 1;
    ctx.cur = Instruction{};
    ctx.cur.hllcode = 35;
    ctx.cur.set_arg_count(1);
    ctx.cur.set(1, ctx.programs.plc_address);
    write_record(ctx);
    ctx.cur = Instruction{};
    reset_reader(ctx);
    compile_pass(ctx, 2);

    // The header with the final count and checksum, the end checks, the summary.
    rewrite_header(ctx);
    check_structure(ctx);
    finish_run(ctx);
}

void name_files(CompileContext& ctx, const std::string& token) {
    ctx.source_name = token;
    if (token.find('.') == std::string::npos) ctx.source_name += ".HLL";

    size_t dot = token.find('.');
    name_outputs(ctx, dot == std::string::npos ? token : token.substr(0, dot));
}

void name_outputs(CompileContext& ctx, const std::string& base) {
    ctx.base_name = base;
    ctx.download_name = ctx.base_name + ".LOD";
    ctx.listing_name = ctx.base_name + ".LST";
    ctx.temp_name = ctx.base_name + ".TMP";
    ctx.turbo_name = ctx.base_name + ".TRB";
    ctx.intermediate_name = ctx.base_name + ".TM1";
    ctx.passing_tag = random_name_part();
}

void open_files(CompileContext& ctx) {
    ctx.date_text = take_date_text();
    ctx.source_path = ctx.fs->resolve_case(ctx.source_name);
    // A directory opens on this platform but cannot be read as a source.
    ctx.source = ctx.fs->kind(ctx.source_path) == FileKind::regular
                     ? ctx.fs->open(ctx.source_path, "r")
                     : nullptr;
    if (!ctx.source) {
        log_printf(ctx, "\n ERROR: %s file not found!\n\n", ctx.source_name.c_str());
        stop_on_file_error(ctx);
    }
    // The run truncates its working files: a source that is one of them
    // would be destroyed before it is read.
    for (const std::string* out : {&ctx.download_name, &ctx.listing_name, &ctx.temp_name,
                                   &ctx.turbo_name, &ctx.intermediate_name}) {
        if (ctx.fs->same_file(ctx.source_path, *out)) {
            log_printf(ctx,
                       "\n ERROR: %s is the compiler's working file %s and would be "
                       "overwritten!\n\n",
                       ctx.source_name.c_str(), out->c_str());
            stop_on_file_error(ctx);
        }
    }

    if (ctx.dependencies) ctx.dependencies->push_back(ctx.source_path);

    ctx.listing = ctx.fs->open(ctx.listing_name, "w");
    if (!ctx.listing) {
        log_printf(ctx, "\n ERROR: Cannot open %s as listing file!\n\n", ctx.listing_name.c_str());
        stop_on_file_error(ctx);
    }
    ctx.download = ctx.fs->open(ctx.download_name, "wb");
    if (!ctx.download) {
        log_printf(ctx, "\n ERROR: Cannot open %s as download file!\n\n",
                   ctx.download_name.c_str());
        stop_on_file_error(ctx);
    }
}

namespace {

// A download file or listing that could not be written completely (a full
// disk, a quota) must not pass for a good compilation: the failure is
// logged and counted as an error, so the ERR marker tells it.
// The terminal and the compile API's diagnostics say why as well.
void check_written(CompileContext& ctx, FILE* f, const std::string& name) {
    if (!f) return;
    errno = 0;
    bool flushed = fflush(f) == 0;
    int err = errno;
    if (flushed && !ferror(f)) return;
    log_printf(ctx, "\n ERROR: Cannot write %s completely!\n\n", name.c_str());
    ++ctx.error_count;
    if (locating(ctx)) {
        std::string text = "cannot write " + name +
                           " completely: " + (err != 0 ? strerror(err) : "a write failed");
        terminal_message(ctx, Severity::error, text.c_str(), Origin{});
    }
}

}  // namespace

void finish_run(CompileContext& ctx) {
    if (ctx.output_enabled) {
        check_written(ctx, ctx.download, ctx.download_name);
        check_written(ctx, ctx.listing, ctx.listing_name);
        uint32_t stored = header_checksum(ctx);
        log_printf(ctx, "\n %4d lines of TAVO instructions\n", ctx.instruction_counter - 1);
        list_printf(ctx, "\n %4d lines of TAVO instructions\n", ctx.instruction_counter - 1);
        log_printf(ctx, " %4d Warnings\n", ctx.warning_count);
        list_printf(ctx, " %4d Warnings\n", ctx.warning_count);
        log_printf(ctx, " %4d Errors\n", ctx.error_count);
        list_printf(ctx, " %4d Errors\n", ctx.error_count);
        log_printf(ctx, "\n\n Program size = %d words\n", ctx.download_out.program_size);
        list_printf(ctx, "\n\n Program size = %d words\n", ctx.download_out.program_size);
        log_printf(ctx, " Program checksum = %lXh\n", static_cast<unsigned long>(stored));
        list_printf(ctx, " Program checksum = %lXh\n", static_cast<unsigned long>(stored));
        if (ctx.terminal_diagnostics) terminal_summary(ctx);
    }
    ctx.close_all();
    remove_file(ctx, ctx.temp_name);
    remove_file(ctx, ctx.turbo_name);
    if (ctx.error_count != 0) create_marker(ctx, kMarkerErr);
    if (ctx.warning_count != 0) create_marker(ctx, kMarkerWrn);
    create_marker(ctx, kMarkerOk);
}

int end_stopped_run(PassContext& ctx, const StopRun& stop) {
    if (stop.list_lines_read) list_lines_read(ctx);
    if (stop.finish) {
        // finish_run checks that the files were written completely.
        end_output_blocks(ctx);
        finish_run(ctx);
    }
    ctx.close_all();
    for (const std::string& f : stop.delete_files) remove_file(ctx, f);
    return stop.exit_code;
}

}  // namespace tavoc
