#include "compile/pass_ranges.h"

#include <sched.h>

#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "compile/statement_loop.h"
#include "core/output.h"
#include "core/stop.h"
#include "core/terminal.h"
#include "lexer/tokenizer.h"

namespace tavoc {

namespace {

// The listing's page and line on it after `entries` entries, as page_break
// counts them from a fresh listing (line 50 of page 0).
void place_entries(long long entries, int& page, int& line_on_page) {
    if (entries <= 0) {
        page = 0;
        line_on_page = 50;
        return;
    }
    page = static_cast<int>((entries - 1) / 50 + 1);
    line_on_page = static_cast<int>((entries - 1) % 50 + 1);
}

CarriedState capture(const PassContext& ctx) {
    CarriedState s;
    s.offset = ctx.lex.input ? ftell(ctx.lex.input) : 0;
    s.lex = ctx.lex;
    s.line = ctx.line;
    s.instruction_counter = ctx.instruction_counter;
    s.listing_address = ctx.listing_address;
    s.page = ctx.listing_out.page;
    s.line_on_page = ctx.listing_out.line_on_page;
    const BlockState& b = ctx.blocks;
    s.if_count = b.if_count;
    s.else_count = b.else_count;
    s.endif_count = b.endif_count;
    s.while_count = b.while_count;
    s.wend_count = b.wend_count;
    const ProgramState& p = ctx.programs;
    s.label_count = p.label_count;
    s.end_count = p.end_count;
    s.plc_address = p.plc_address;
    s.in_plc_program = ctx.in_plc_program;
    s.turbo_input = ctx.turbo_input;
    s.time_factor = ctx.time_factor;
    s.position_factor = ctx.position_factor;
    return s;
}

// Puts ctx where s was taken, reading from `input` and matching the labels
// of pass 1 in `labels`.
void restore(PassContext& ctx, const CarriedState& s, FILE* input, const ProgramState& labels) {
    ctx.lex = s.lex;
    ctx.lex.input = input;
    ctx.lex.known_labels = labels.labels;
    ctx.lex.known_label_count = labels.pass1_label_count;
    if (input) fseek(input, s.offset, SEEK_SET);
    ctx.line = s.line;
    ctx.instruction_counter = s.instruction_counter;
    ctx.listing_address = s.listing_address;
    ctx.listing_out.page = s.page;
    ctx.listing_out.line_on_page = s.line_on_page;
    BlockState& b = ctx.blocks;
    b.if_count = s.if_count;
    b.else_count = s.else_count;
    b.endif_count = s.endif_count;
    b.while_count = s.while_count;
    b.wend_count = s.wend_count;
    ProgramState& p = ctx.programs;
    p.label_count = s.label_count;
    p.end_count = s.end_count;
    p.plc_address = s.plc_address;
    for (int i = 0; i < kMaxPrograms; ++i) {
        if (i < s.label_count)
            memcpy(p.pass2_names[i], labels.labels[i].name, sizeof p.pass2_names[i]);
        else
            memset(p.pass2_names[i], 0, sizeof p.pass2_names[i]);
    }
    ctx.in_plc_program = s.in_plc_program;
    ctx.turbo_input = s.turbo_input;
    ctx.time_factor = s.time_factor;
    ctx.position_factor = s.position_factor;
}

// The same double to the bit (a -0 is not a 0 here: the next range must
// start exactly where the last one ended).
bool same_bits(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

bool same_lexer(const Lexer& a, const Lexer& b) {
    return a.pos == b.pos && a.work_len == b.work_len && a.at_eof == b.at_eof &&
           a.current_char == b.current_char && a.token_code == b.token_code &&
           a.token_len == b.token_len && strcmp(a.token_text, b.token_text) == 0 &&
           strcmp(a.token_word, b.token_word) == 0 && same_bits(a.token_value, b.token_value) &&
           a.token_is_hex == b.token_is_hex && a.origin_line_start == b.origin_line_start &&
           a.label_reference_mode == b.label_reference_mode;
    // The label reference's address and kind are read only right after the
    // token that sets them (pass 1 knows no labels to set them from).
}

bool same_line(const SourceLine& a, const SourceLine& b) {
    return a.length == b.length && a.number == b.number && a.column == b.column && a.length >= 0 &&
           a.length <= kLinePiece + 1 && memcmp(a.text, b.text, static_cast<size_t>(a.length)) == 0;
}

bool same_state(const CarriedState& a, const CarriedState& b) {
    return a.offset == b.offset && same_lexer(a.lex, b.lex) && same_line(a.line, b.line) &&
           a.instruction_counter == b.instruction_counter &&
           a.listing_address == b.listing_address && a.page == b.page &&
           a.line_on_page == b.line_on_page && a.if_count == b.if_count &&
           a.else_count == b.else_count && a.endif_count == b.endif_count &&
           a.while_count == b.while_count && a.wend_count == b.wend_count &&
           a.label_count == b.label_count && a.end_count == b.end_count &&
           a.plc_address == b.plc_address && a.in_plc_program == b.in_plc_program &&
           a.turbo_input == b.turbo_input && same_bits(a.time_factor, b.time_factor) &&
           same_bits(a.position_factor, b.position_factor);
}

// A stream a worker formats one output of its range into: it appends to
// `bytes`, a buffer that the run hands from range to range (so that its
// pages are faulted in once, not for every range).
struct Collected {
    std::string bytes;
    FILE* stream = nullptr;

    Collected() = default;
    ~Collected() {
        if (stream) fclose(stream);
    }
    Collected(const Collected&) = delete;
    Collected& operator=(const Collected&) = delete;
    bool open() {
        bytes.clear();
        cookie_io_functions_t io{};
        io.write = [](void* target, const char* p, size_t n) -> ssize_t {
            try {
                static_cast<std::string*>(target)->append(p, n);
            } catch (const std::bad_alloc&) {
                return -1;
            }
            return static_cast<ssize_t>(n);
        };
        stream = fopencookie(&bytes, "w", io);
        return stream != nullptr;
    }
    // Ends the stream; false when writing to it failed.
    bool close() {
        bool ok = stream && fflush(stream) == 0 && !ferror(stream);
        if (stream) fclose(stream);
        stream = nullptr;
        return ok;
    }
};

constexpr size_t kRangeInputBuffer = size_t{1} << 16;

struct RangeResult {
    bool done = false;
    bool ok = false;  // compiled without a diagnostic or a stop
    CarriedState end;
    Collected listing, download;
    uint32_t checksum = 0;
    int program_size = 0;
};

// The tables pass 1 filled, as pass 2 starts: the workers read this copy
// while the writer moves the run's context on.
struct PassTables {
    BlockState blocks;
    ProgramState programs;
};

// What a worker's context takes over from the run's for pass 2.
void take_run_settings(PassContext& w, const PassContext& ctx, const PassTables& tables) {
    w.fs_owner = ctx.fs_owner;
    w.fs = ctx.fs;
    w.source_name = ctx.source_name;
    w.source_path = ctx.source_path;
    w.listing_name = ctx.listing_name;
    w.download_name = ctx.download_name;
    w.date_text = ctx.date_text;
    w.turbo_mode = ctx.turbo_mode;
    w.output_enabled = true;
    w.version_major = ctx.version_major;
    w.version_minor = ctx.version_minor;
    w.options_file = ctx.options_file;
    w.controller_options_read = ctx.controller_options_read;
    w.controller_acc4 = ctx.controller_acc4;
    w.controller_ioexp = ctx.controller_ioexp;
    w.cancel = ctx.cancel;
    w.blocks = tables.blocks;
    w.programs = tables.programs;
}

// Pass 2 defines the labels pass 1 collected, in the same order (a range
// restores them from pass 1's table).
bool defined_as_collected(const PassContext& w, const PassTables& tables) {
    const ProgramState& p = w.programs;
    if (p.label_count < 0 || p.label_count > kMaxPrograms) return false;
    for (int i = 0; i < p.label_count; ++i)
        if (strcmp(p.pass2_names[i], tables.programs.labels[i].name) != 0) return false;
    return true;
}

// Compiles one range into r. `ctx` is only read: the writer changes nothing
// of it that is read here while workers run.
void compile_range(const PassContext& ctx, const PassTables& tables, const std::string& input_name,
                   const CarriedState& start, int stop_line, RangeResult& r) {
    auto w = std::make_unique<PassContext>();
    take_run_settings(*w, ctx, tables);
    FILE* input = ctx.fs->open(input_name, "r");
    if (!input || !r.listing.open() || !r.download.open()) {
        if (input) fclose(input);
        return;
    }
    std::unique_ptr<char[]> buffer(new char[kRangeInputBuffer]);
    setvbuf(input, buffer.get(), _IOFBF, kRangeInputBuffer);
    restore(*w, start, input, tables.programs);
    w->listing = r.listing.stream;
    w->download = r.download.stream;
    w->range.resume = true;
    w->range.stop_line = stop_line;
    try {
        compile_pass(*w, 2);
        r.ok = w->error_count == 0 && w->warning_count == 0 && defined_as_collected(*w, tables);
    } catch (const StopRun&) {
        r.ok = false;
    } catch (const std::exception&) {
        r.ok = false;
    }
    r.end = capture(*w);
    w->lex.input = nullptr;
    w->listing = w->download = nullptr;
    fclose(input);
    r.checksum = w->download_out.checksum;
    r.program_size = w->download_out.program_size;
    if (!r.listing.close() || !r.download.close()) r.ok = false;
}

void write_bytes(FILE* f, const Collected& c) {
    if (f && !c.bytes.empty()) fwrite(c.bytes.data(), 1, c.bytes.size(), f);
}

constexpr int kMostWorkers = 4;
// The fewest ranges a program must have for pass 2 to start workers on its own.
constexpr size_t kFewestRanges = 8;

int worker_count(int threads) {
    if (threads > 0) return threads;
    // For measuring: the workers of a classic run.
    if (const char* text = getenv("TAVOC_PASS2_THREADS")) {
        const int n = atoi(text);
        if (n > 0) return n < 256 ? n : 256;
    }
    // The cores this run may use (a run pinned to two cores has two). The
    // calling thread prepares and runs pass 1 alone, which bounds what pass
    // 2's workers can save: beyond a few, more of them only hold more
    // buffers.
    int cores = static_cast<int>(std::thread::hardware_concurrency());
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
    return cores < 1 ? 1 : cores > kMostWorkers ? kMostWorkers : cores;
}

}  // namespace

void plan_pass_2_ranges(PassContext& ctx) {
    ctx.range_plan.reset();
    if (ctx.pass2_workers < 0 || locating(ctx) || ctx.statement_observer ||
        ctx.record_sink_count != 2)
        return;
    ctx.range_plan = std::make_shared<RangePlan>();
    if (ctx.pass2_range_lines > 0) ctx.range_plan->lines_per_range = ctx.pass2_range_lines;
    ctx.range_plan->next_line = ctx.range_plan->lines_per_range;
}

void note_range_boundary(PassContext& ctx, RangePlan& plan) {
    if (ctx.line.number < plan.next_line) return;
    plan.next_line = ctx.line.number + plan.lines_per_range;
    CarriedState s = capture(ctx);
    s.listing_address = s.instruction_counter;
    place_entries(plan.record_entries + ctx.line.number, s.page, s.line_on_page);
    plan.boundaries.push_back(s);
}

void count_range_record(PassContext& ctx, RangePlan& plan) {
    int count = ctx.cur.arg_count();
    if (count < 0) count = 0;
    if (count > kMaxArgs) count = kMaxArgs;
    plan.record_entries += 3 + count;
}

void count_range_note(PassContext& ctx) {
    if (ctx.range_plan) ++ctx.range_plan->record_entries;
}

void compile_pass_2(PassContext& ctx, const std::string& input_name) {
    std::shared_ptr<RangePlan> plan = std::move(ctx.range_plan);
    const int workers = worker_count(ctx.pass2_workers);
    // A program of a few ranges gains less from the workers than starting
    // them costs in CPU (an editor-sized program compiles in milliseconds):
    // unless the caller asks for workers, it is compiled in one go.
    const bool few = ctx.pass2_workers == 0 && plan && plan->boundaries.size() + 1 < kFewestRanges;
    if (!plan || few || plan->boundaries.empty() || workers < 1 || !ctx.listing || !ctx.download) {
        compile_pass(ctx, 2);
        return;
    }
    // The first line is read here, as the loop would; range 0 starts after it.
    next_char(ctx);
    std::vector<CarriedState> starts = std::move(plan->boundaries);
    plan.reset();
    // Pass 2 starts with the PLC program's address that pass 1 found.
    for (CarriedState& b : starts) b.plc_address = ctx.programs.plc_address;
    starts.insert(starts.begin(), capture(ctx));
    const size_t ranges = starts.size();
    const auto tables = std::make_unique<const PassTables>(PassTables{ctx.blocks, ctx.programs});

    // Made by the worker that takes the range, freed once written; their
    // buffers go back to `spare`.
    std::vector<std::unique_ptr<RangeResult>> results(ranges);
    std::vector<std::string> spare;
    std::mutex mutex;
    std::condition_variable changed;
    size_t next = 0;     // the next range a worker takes
    size_t written = 0;  // ranges the writer has finished with
    bool stop = false;
    // A worker takes a range only this far ahead of the writer, so at most
    // this many ranges' outputs are held at once.
    const size_t window = static_cast<size_t>(workers) + 1;

    auto work = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        while (true) {
            changed.wait(lock, [&] { return stop || next >= ranges || next < written + window; });
            if (stop || next >= ranges) return;
            const size_t k = next++;
            results[k] = std::make_unique<RangeResult>();
            if (!spare.empty()) {
                results[k]->listing.bytes = std::move(spare.back());
                spare.pop_back();
            }
            if (!spare.empty()) {
                results[k]->download.bytes = std::move(spare.back());
                spare.pop_back();
            }
            lock.unlock();
            const int stop_line = k + 1 < ranges ? starts[k + 1].line.number : INT_MAX;
            compile_range(ctx, *tables, input_name, starts[k], stop_line, *results[k]);
            lock.lock();
            results[k]->done = true;
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    try {
        for (int i = 0; i < workers; ++i) pool.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer workers than asked for; none at all: the writer's loop below
        // finds no results and goes on in one go.
    }
    auto finish_workers = [&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        changed.notify_all();
        for (std::thread& t : pool) t.join();
        pool.clear();
    };
    // However the writer leaves (a failed allocation), no worker outlives it.
    struct JoinAtExit {
        const std::function<void()>& join;
        ~JoinAtExit() { join(); }
    };
    const std::function<void()> join = finish_workers;
    const JoinAtExit join_at_exit{join};

    // The writer: each range's outputs in order, while they are good.
    size_t k = 0;
    bool taken = !pool.empty();
    for (; taken && k < ranges; ++k) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return results[k] && results[k]->done; });
        lock.unlock();
        RangeResult& r = *results[k];
        const bool fits = k + 1 >= ranges || same_state(r.end, starts[k + 1]);
        if (!r.ok) break;
        write_bytes(ctx.listing, r.listing);
        write_bytes(ctx.download, r.download);
        ctx.download_out.checksum += r.checksum;
        ctx.download_out.program_size += r.program_size;
        restore(ctx, r.end, ctx.compile_input, ctx.programs);
        lock.lock();
        spare.push_back(std::move(r.listing.bytes));
        spare.push_back(std::move(r.download.bytes));
        results[k].reset();
        written = k + 1;
        lock.unlock();
        changed.notify_all();
        if (!fits) {
            ++k;
            break;
        }
    }
    finish_workers();
    if (k >= ranges && taken) return;  // every range taken: ctx holds the end state
    // From range k on, in one go from where the last range taken ended.
    ctx.range.resume = true;
    compile_pass(ctx, 2);
    ctx.range.resume = false;
}

}  // namespace tavoc
