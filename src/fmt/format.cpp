#include "fmt/format.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "base/files.h"
#include "lexer/lexer.h"
#include "pipeline/compile.h"
#include "pipeline/resolve.h"

namespace tavoc::fmt {

namespace {

// The compiler stops after this many errors, or warnings.
constexpr int kErrorLimit = 1000;

// Threads enough to compile every text of the check at once.
constexpr int kThreadsToSpare = 8;

struct Config {
    bool turbo = false;
    bool library = true;
};

// What a compilation gives that the guarantee covers.
//
// Locating diagnostics costs a third of a compilation, so a compilation may
// leave them out (`located` false) and keep only the counts. That loses
// nothing when both counts are zero: every diagnostic the compiler gives is
// an error or a warning it counts (a turbo directive line counts as an
// error), or a stop that ends the compilation early; so a compilation that
// finishes with no error and no warning has no diagnostic at all.
struct Outcome {
    bool finished = false;
    bool located = true;
    int errors = 0;
    int warnings = 0;
    std::string download;
    std::vector<std::string> diagnostics;
    std::vector<std::string> directives;  // turbo mode: "address text"
    bool read_library = false;
    std::string stop;  // why it did not finish

    // No diagnostic arose (provably, located or not).
    bool clean() const { return finished && errors == 0 && warnings == 0; }

    // The same download file, directives and diagnostics. Where either side
    // left its diagnostics out, only two clean outcomes are known to be the
    // same; anything else counts as a difference (a line kept as written,
    // never a change let through).
    bool same(const Outcome& o) const {
        if (finished != o.finished || download != o.download || directives != o.directives)
            return false;
        if (located && o.located) return diagnostics == o.diagnostics;
        return clean() && o.clean();
    }
};

// A diagnostic as the guarantee compares it: everything but where it is.
std::string diagnostic_key(const Diagnostic& d) {
    std::string k = std::to_string(static_cast<int>(d.severity)) + " " + std::to_string(d.number) +
                    " " + std::to_string(d.record) + " " + d.text;
    for (const Note& n : d.notes) k.append("\n").append(n.text);
    return k;
}

// The turbo directives of a listing with the record address each stands
// at: the listing shows every line of the compile input as "%4d %4d: text"
// (line number, address, text).
std::vector<std::string> directives_of(std::string_view listing) {
    std::vector<std::string> out;
    for (size_t p = 0; p < listing.size();) {
        size_t nl = listing.find('\n', p);
        if (nl == std::string_view::npos) nl = listing.size();
        std::string_view line = listing.substr(p, nl - p);
        p = nl + 1;
        size_t i = 0;
        auto blanks = [&] {
            while (i < line.size() && line[i] == ' ') ++i;
        };
        auto digits = [&] {
            size_t s = i;
            while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
            return line.substr(s, i - s);
        };
        blanks();
        if (digits().empty()) continue;
        blanks();
        std::string_view address = digits();
        if (address.empty() || line.substr(i, 2) != ": ") continue;
        std::string_view text = line.substr(i + 2);
        if (text.starts_with("turbo(") || text.starts_with("turbo_on("))
            out.push_back(std::string(address) + " " + std::string(text));
    }
    return out;
}

bool is_library_name(const std::string& name, const std::string& configured) {
    if (!configured.empty() && name == configured) return true;
    if (name.size() < 10) return false;
    std::string tail = name.substr(name.size() - 10);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == "system.lib" && (name.size() == 10 || name[name.size() - 11] == '/');
}

// Runs tasks on up to `threads` threads, in the order added; a task may add
// further ones, which run before run() returns.
class TaskPool {
  public:
    explicit TaskPool(int threads) : threads_(std::max(1, threads)) {}

    void add(std::function<void()> task) {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(task));
        ready_.notify_one();
    }

    void run() {
        std::vector<std::thread> pool;
        for (int k = 1; k < threads_; ++k) pool.emplace_back([this] { work(); });
        work();
        for (std::thread& t : pool) t.join();
    }

  private:
    void work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (!queue_.empty()) {
                std::function<void()> task = std::move(queue_.front());
                queue_.pop_front();
                ++running_;
                lock.unlock();
                task();
                lock.lock();
                --running_;
                if (queue_.empty() && running_ == 0) ready_.notify_all();
                continue;
            }
            // Nothing queued: done once no running task can add more.
            if (running_ == 0) return;
            ready_.wait(lock);
        }
    }

    const int threads_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    int running_ = 0;
};

void run_all(std::vector<std::function<void()>>& tasks, int threads) {
    TaskPool pool(std::min(threads, static_cast<int>(tasks.size())));
    for (std::function<void()>& t : tasks) pool.add(std::move(t));
    pool.run();
}

// The processors this process may run on (a taskset, a container's share),
// at least one.
int usable_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

bool is_blank_text(std::string_view s) {
    return s.find_first_not_of(" \t") == std::string_view::npos;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

// A line after which a line checked on its own might stand outside every
// program (an `end`, a label), so a new program is opened after it.
bool may_end_program(std::string_view line) {
    std::string code = lower(line.substr(0, line.find(';')));
    return code.find("end") != std::string::npos || code.find(':') != std::string::npos;
}

class Checker {
  public:
    Checker(std::string_view text, const Layout& layout, const CheckSetup& setup)
        : text_(text), layout_(layout), setup_(setup) {
        lower_ = setup.files ? setup.files : std::make_shared<DiskFileSystem>();
        // A path through the source file itself names no file anywhere.
        no_library_ = setup.source + "/.no-library/system.lib";
        threads_ = setup.threads > 0 ? setup.threads : std::min(usable_processors(), 8);
        definitions_end_ = definitions_end();
        const std::string library = setup.macro_library.empty()
                                        ? default_macro_library(*lower_, setup.source)
                                        : setup.macro_library;
        library_likely_ = lower_->kind(lower_->resolve_case(library)) == FileKind::regular;
    }

    // The lines of `changed` whose new layout keeps the guarantee, in
    // `take`. False when nothing of the file can be checked. With `ahead`,
    // the text with every change taken is laid out again (with `options`)
    // while the first compilations run: the next round's layout when
    // every change is taken.
    bool run(const std::vector<size_t>& changed, std::vector<char>& take,
             std::optional<Layout>* ahead = nullptr, const FormatOptions* options = nullptr) {
        take.assign(layout_.lines.size(), 0);
        std::vector<char> all = take;
        for (size_t i : changed) all[i] = 1;

        // Every mode with the library; without it only when there is one.
        // Whether there is one is known for sure only from what the
        // original read, so the modes without it start with the others when
        // a library file is there, and else once an original has read one.
        const std::string full = assemble(text_, layout_, all);
        checks_.clear();
        for (bool library : {true, false})
            for (bool turbo : {true, false}) {
                Check c;
                c.config = {turbo, library};
                checks_.push_back(std::move(c));
            }
        TaskPool pool(threads_);
        std::atomic<bool> without_started{library_likely_};
        auto start_without = [&] {
            for (size_t k = 0; k < checks_.size(); ++k)
                if (!checks_[k].config.library) start_check(pool, k, full, nullptr);
        };
        for (size_t k = 0; k < checks_.size(); ++k)
            if (checks_[k].config.library)
                start_check(pool, k, full, [&] {
                    if (!without_started.exchange(true)) start_without();
                });
        if (library_likely_) start_without();
        if (ahead && options) pool.add([&] { ahead->emplace(lay_out(full, *options)); });
        pool.run();
        for (Check& c : checks_)
            if (c.whole && !c.relocated && threads_ >= kThreadsToSpare)
                c.all_taken = std::move(c.beside);
        const bool library = std::any_of(checks_.begin(), checks_.end(),
                                         [](const Check& c) { return c.original.read_library; });
        if (!library)
            checks_.erase(std::remove_if(checks_.begin(), checks_.end(),
                                         [](const Check& c) { return !c.config.library; }),
                          checks_.end());
        stop_.clear();
        for (const Check& c : checks_)
            if (!c.whole && stop_.empty())
                stop_ = std::string(c.config.turbo ? "in turbo mode" : "in plain mode") +
                        (c.config.library ? "" : " without the macro library") + ", " +
                        c.original.stop;

        bool any_whole =
            std::any_of(checks_.begin(), checks_.end(), [](const Check& c) { return c.whole; });
        if (!any_whole && !definitions_compile()) return false;

        // The whole set first, with the compilations made above.
        if (!line_by_line()) {
            if (passes(all, changed, Part::whole, true)) {
                take = all;
                return true;
            }
        } else if (passes(all, changed, Part::whole, true)) {
            // The whole-file checks hold with every change taken; the lines
            // are checked on their own in chunks, all at once.
            const std::vector<std::vector<size_t>> chunks = chunked(changed);
            std::vector<char> ok(chunks.size(), 0);
            std::vector<std::function<void()>> tasks;
            for (size_t k = 0; k < chunks.size(); ++k)
                tasks.push_back([&, k] { ok[k] = passes(all, chunks[k], Part::lines, true, 1); });
            run_all(tasks, threads_);
            std::vector<char> trial = take;
            for (size_t k = 0; k < chunks.size(); ++k)
                if (ok[k])
                    for (size_t i : chunks[k]) trial[i] = 1;
            if (trial == all) {
                take = all;
                return true;
            }
            // Without the chunks that failed, the whole file is compiled
            // again; their lines are then tried in halves.
            if (passes(trial, {}, Part::whole)) {
                take = std::move(trial);
                for (size_t k = 0; k < chunks.size(); ++k)
                    if (!ok[k]) accept(take, chunks[k]);
                return true;
            }
        }
        if (changed.size() == 1) return true;
        size_t half = changed.size() / 2;
        accept(take, {changed.begin(), changed.begin() + static_cast<long>(half)});
        accept(take, {changed.begin() + static_cast<long>(half), changed.end()});
        return true;
    }

    bool line_by_line() const {
        return std::any_of(checks_.begin(), checks_.end(), [](const Check& c) { return !c.whole; });
    }
    const std::string& stop() const { return stop_; }

  private:
    struct Check {
        Config config;
        bool whole = true;  // the original compiles to its end: check the whole file
        Outcome original;
        Outcome all_taken;  // the whole file with every change taken
        Outcome beside;     // the same, compiled beside the original
        bool relocated = false;
    };

    // The check `k` on `pool`: its original, then (where that finishes)
    // the text `full` with every change taken. An original is compiled
    // without locating diagnostics, except in turbo mode with the library
    // (whose directive lines are diagnostics nearly always); where it has
    // some after all, it is compiled again with them, and `full` with them
    // too. An original that stops is compiled again only where it stopped
    // short of the limits: only its diagnostic says why. `read` runs when
    // the original read the macro library. With processors to spare,
    // `full` is compiled beside its original at once, as the original is.
    void start_check(TaskPool& pool, size_t k, const std::string& full,
                     std::function<void()> read) {
        const bool locate = checks_[k].config.turbo && checks_[k].config.library;
        const bool beside = threads_ >= kThreadsToSpare;
        if (beside)
            pool.add([this, &full, k, locate] {
                checks_[k].beside = compile_text(full, checks_[k].config, locate);
            });
        pool.add([this, &pool, &full, k, locate, beside, read = std::move(read)] {
            Check& c = checks_[k];
            c.original = compile_text(std::string(text_), c.config, locate);
            if (c.original.read_library && read) read();
            c.whole = c.original.finished;
            const bool limit = c.original.errors > kErrorLimit || c.original.warnings > kErrorLimit;
            const bool relocate = !c.original.located && (c.whole ? !c.original.clean() : !limit);
            c.relocated = relocate;
            // Read before the original may be compiled again beside this.
            const bool located = c.original.located || relocate;
            if (relocate)
                pool.add([this, k] {
                    const bool library = checks_[k].original.read_library;
                    checks_[k].original = compile_text(std::string(text_), checks_[k].config, true);
                    checks_[k].original.read_library |= library;
                });
            if (c.whole && (relocate || !beside)) {
                pool.add([this, &full, k, located] {
                    checks_[k].all_taken = compile_text(full, checks_[k].config, located);
                });
            }
        });
    }

    // `diagnostics` false: without locating them (see Outcome).
    Outcome compile_text(const std::string& text, const Config& c, bool diagnostics = true) const {
        auto files = std::make_shared<OverlayFileSystem>(lower_);
        files->memory().add(setup_.source, text);
        CompileRequest req;
        req.source = setup_.source;
        req.turbo = c.turbo;
        req.include_dirs = setup_.include_dirs;
        req.include_from_including_dir = setup_.include_from_including_dir;
        req.macro_library = c.library ? setup_.macro_library : no_library_;
        req.options_file = setup_.options_file;
        req.files = files;
        req.write_outputs = false;
        req.return_outputs = true;
        req.collect_diagnostics = diagnostics;
        CompileResult res = compile(req);
        Outcome o;
        o.finished = res.finished && !res.failed;
        o.located = diagnostics;
        o.errors = res.error_count;
        o.warnings = res.warning_count;
        o.download = std::move(res.download);
        for (const Diagnostic& d : res.diagnostics) {
            o.diagnostics.push_back(diagnostic_key(d));
            if (o.stop.empty() && d.severity == Severity::fatal) o.stop = d.text;
        }
        if (!o.finished && o.stop.empty())
            o.stop = res.error_count > 0
                         ? "it stops after " + std::to_string(res.error_count) + " errors"
                         : "it stops before its end";
        if (c.turbo) o.directives = directives_of(res.listing);
        for (const std::string& dep : res.dependencies)
            if (is_library_name(dep, setup_.macro_library)) o.read_library = true;
        return o;
    }

    // The end of the #define lines at the top of the file (with the blank
    // and comment lines among them): what a line checked on its own needs
    // of the file.
    size_t definitions_end() const {
        size_t end = 0;
        for (const LaidLine& l : layout_.lines) {
            std::string_view content = text_.substr(l.begin, l.length);
            std::string_view code = content.substr(0, content.find(';'));
            if (lower(code).find("#define") != std::string::npos) {
                end = l.begin + l.length + l.ending;
                continue;
            }
            if (!is_blank_text(code)) break;
        }
        return end;
    }

    // The changed lines `lines` in programs of their own after the file's
    // definitions, as written or as laid out. A new program starts after
    // each line that may end one, so that every line is read inside a
    // program by the turbo pass too.
    std::string synthetic(const std::vector<size_t>& lines, bool formatted) const {
        std::string out(text_.substr(0, definitions_end_));
        if (!out.empty() && out.back() != '\n') out.push_back('\n');
        int label = 0;
        out.append("fmt_check_0:\n");
        for (size_t i : lines) {
            const LaidLine& l = layout_.lines[i];
            if (formatted && l.dropped) continue;
            std::string_view line =
                formatted ? std::string_view(l.text) : text_.substr(l.begin, l.length);
            out.append(line);
            out.push_back('\n');
            if (may_end_program(line)) out.append("fmt_check_" + std::to_string(++label) + ":\n");
        }
        out.append("end\n");
        return out;
    }

    bool definitions_compile() {
        bool any = false;
        std::vector<Outcome> o(checks_.size());
        std::vector<std::function<void()>> tasks;
        const std::string text = synthetic({}, false);
        for (size_t k = 0; k < checks_.size(); ++k)
            tasks.push_back([&, k] { o[k] = compile_text(text, checks_[k].config); });
        run_all(tasks, threads_);
        for (const Outcome& x : o) any = any || x.finished;
        return any;
    }

    enum class Part { whole, lines, both };

    // `lines` cut into runs that one program of their own can hold when
    // checked line by line: within the program table and well below the
    // error limit, however many lines would not compile there.
    std::vector<std::vector<size_t>> chunked(const std::vector<size_t>& lines) const {
        constexpr size_t kChunkLines = 400;
        constexpr int kChunkLabels = kMaxPrograms - 9;
        std::vector<std::vector<size_t>> out;
        int labels = 0;
        for (size_t i : lines) {
            if (out.empty() || out.back().size() >= kChunkLines || labels >= kChunkLabels) {
                out.emplace_back();
                labels = 0;
            }
            out.back().push_back(i);
            const LaidLine& l = layout_.lines[i];
            // The label opened after such a line, and the line itself when
            // it is a label.
            if (may_end_program(text_.substr(l.begin, l.length)) ||
                (!l.dropped && may_end_program(l.text)))
                labels += 2;
        }
        return out;
    }

    // The guarantee for the text with the lines of `take` laid out, where
    // the lines `batch` are the ones newly taken (`all`: every change, whose
    // whole file is compiled already): `part` says whether the whole-file
    // checks, the checks of `batch` on its own, or both are made, on at
    // most `threads` threads.
    bool passes(const std::vector<char>& take, const std::vector<size_t>& batch,
                Part part = Part::both, bool all = false, int threads = 0) const {
        const bool whole = part != Part::lines, lines = part != Part::whole;
        std::vector<Outcome> got(checks_.size()), mine(checks_.size());
        std::vector<std::function<void()>> tasks;
        std::string full;
        if (whole && !all) full = assemble(text_, layout_, take);
        std::string synth_orig, synth_fmt;
        if (lines && line_by_line()) {
            synth_orig = synthetic(batch, false);
            synth_fmt = synthetic(batch, true);
        }
        for (size_t k = 0; k < checks_.size(); ++k) {
            const Check& c = checks_[k];
            if (c.whole && !whole) continue;
            if (!c.whole && !lines) continue;
            if (c.whole && all) {
                got[k] = c.all_taken;
            } else if (c.whole) {
                tasks.push_back([&, k] {
                    got[k] = compile_text(full, checks_[k].config, checks_[k].original.located);
                });
            } else {
                tasks.push_back([&, k] { got[k] = compile_text(synth_fmt, checks_[k].config); });
                tasks.push_back([&, k] { mine[k] = compile_text(synth_orig, checks_[k].config); });
            }
        }
        run_all(tasks, threads > 0 ? threads : threads_);
        for (size_t k = 0; k < checks_.size(); ++k) {
            const Check& c = checks_[k];
            if ((c.whole && !whole) || (!c.whole && !lines)) continue;
            const Outcome& want = c.whole ? c.original : mine[k];
            if (!want.finished || !got[k].same(want)) return false;
        }
        return true;
    }

    // Takes as much of `lines` as keeps the guarantee, halving the set
    // where it does not.
    void accept(std::vector<char>& take, const std::vector<size_t>& lines) {
        if (lines.empty()) return;
        if (line_by_line()) {
            const std::vector<std::vector<size_t>> chunks = chunked(lines);
            if (chunks.size() > 1) {
                for (const std::vector<size_t>& c : chunks) accept(take, c);
                return;
            }
        }
        std::vector<char> trial = take;
        for (size_t i : lines) trial[i] = 1;
        if (passes(trial, lines)) {
            take = std::move(trial);
            return;
        }
        if (lines.size() == 1) return;
        size_t half = lines.size() / 2;
        accept(take, {lines.begin(), lines.begin() + static_cast<long>(half)});
        accept(take, {lines.begin() + static_cast<long>(half), lines.end()});
    }

    std::string_view text_;
    const Layout& layout_;
    const CheckSetup& setup_;
    std::shared_ptr<FileSystem> lower_;
    std::string no_library_;
    int threads_ = 1;
    size_t definitions_end_ = 0;
    bool library_likely_ = false;  // a library file is where the compiler looks
    std::vector<Check> checks_;
    std::string stop_;
};

}  // namespace

FormatResult format_source(std::string_view text, const CheckSetup& setup,
                           const FormatOptions& options) {
    FormatResult result;
    std::string current(text);
    FormatOptions opts = options;
    bool line_by_line = false;
    std::string stop;
    // A line kept as written is tried again with the others laid out, until
    // nothing more changes: formatting the result again then changes
    // nothing either.
    std::optional<Layout> ahead;
    for (int round = 0; round < 8; ++round) {
        Layout layout = ahead ? std::move(*ahead) : lay_out(current, opts);
        ahead.reset();
        std::vector<size_t> changed;
        for (size_t i = 0; i < layout.lines.size(); ++i)
            if (layout.lines[i].changed) changed.push_back(i);
        result.kept_lines = static_cast<int>(changed.size());
        if (changed.empty()) break;
        Checker checker(current, layout, setup);
        std::vector<char> take;
        // Without a range, the next round lays out the text with every
        // change taken (when they all are) with the same options.
        const bool whole_file = opts.first_line <= 0 && opts.last_line < 0;
        std::optional<Layout> next;
        if (!checker.run(changed, take, whole_file ? &next : nullptr, &opts)) {
            if (round == 0) {
                result.checked = false;
                result.messages.push_back("left as it is: it does not compile to its end (" +
                                          checker.stop() +
                                          "), and its lines cannot be checked one by one");
            }
            break;
        }
        if (checker.line_by_line()) {
            line_by_line = true;
            stop = checker.stop();
        }
        int taken = 0;
        for (size_t i : changed) taken += take[i] ? 1 : 0;
        result.kept_lines = static_cast<int>(changed.size()) - taken;
        if (taken == 0) break;
        if (whole_file && taken == static_cast<int>(changed.size())) ahead = std::move(next);
        // The range moves up by the blank lines dropped before it.
        if (opts.first_line > 0 || opts.last_line >= 0) {
            int dropped_before_first = 0, dropped_before_last = 0;
            for (size_t i = 0; i < layout.lines.size(); ++i) {
                if (!(take[i] && layout.lines[i].dropped)) continue;
                if (static_cast<int>(i) < opts.first_line) ++dropped_before_first;
                if (static_cast<int>(i) <= opts.last_line) ++dropped_before_last;
            }
            opts.first_line -= dropped_before_first;
            if (opts.last_line >= 0) opts.last_line -= dropped_before_last;
        }
        current = assemble(current, layout, take);
    }
    if (line_by_line)
        result.messages.push_back("checked line by line: it does not compile to its end (" + stop +
                                  ")");
    if (result.checked && result.kept_lines > 0)
        result.messages.push_back(
            std::to_string(result.kept_lines) +
            (result.kept_lines == 1 ? " line is" : " lines are") +
            " kept as written: laid out, they would change what the file compiles to");
    result.changed = current != text;
    result.text = std::move(current);
    return result;
}

}  // namespace tavoc::fmt
