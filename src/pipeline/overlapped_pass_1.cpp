#include "pipeline/overlapped_pass_1.h"

#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>

#include "base/byte_pipe.h"
#include "compile/statement_loop.h"
#include "core/options.h"
#include "core/origins.h"
#include "lexer/tokenizer.h"
#include "prep/prep.h"

namespace tavoc {

namespace {

// The compile input's text as the chain writes it, into the pipe.
class PipeSink : public TextSink {
  public:
    explicit PipeSink(BytePipe& pipe) : pipe_(pipe) {}
    using TextSink::write;
    void write(const char* buf, size_t length) override { pipe_.write(buf, length); }
    void finish() override { pipe_.close_writer(); }

  private:
    BytePipe& pipe_;
};

// What pass 1 reads and changes of a context: the line and statement being
// compiled, the tokenizer (but its input), the block and program tables, the
// counters and the settings the handlers consult. One list for both ways:
// into pass 1's own context before it starts, and back when it has ended.
void copy_pass_state(PassContext& to, const PassContext& from) {
    to.line = from.line;
    to.cur = from.cur;
    to.instruction_counter = from.instruction_counter;
    to.error_count = from.error_count;
    to.warning_count = from.warning_count;
    to.about = from.about;
    to.turbo_mode = from.turbo_mode;
    to.output_enabled = from.output_enabled;
    to.time_factor = from.time_factor;
    to.position_factor = from.position_factor;
    to.version_major = from.version_major;
    to.version_minor = from.version_minor;
    to.controller_options_read = from.controller_options_read;
    to.controller_acc4 = from.controller_acc4;
    to.controller_ioexp = from.controller_ioexp;
    FILE* input = to.lex.input;
    to.lex = from.lex;
    to.lex.input = input;
    to.blocks = from.blocks;
    to.programs = from.programs;
    to.in_plc_program = from.in_plc_program;
    to.turbo_input = from.turbo_input;
    to.statement_keyword = from.statement_keyword;
}

// Closes the writer's end and waits for pass 1, however the preparation ends
// (a stop of the staged turbo pass unwinds through here).
class Pass1Thread {
  public:
    Pass1Thread(BytePipe& pipe, PassContext& pass_1, FILE* input)
        : pipe_(pipe), buffer_(new char[kInputBuffer]) {
        thread_ = std::thread([this, &pass_1, input] { run(pass_1, input); });
    }
    ~Pass1Thread() { join(); }
    Pass1Thread(const Pass1Thread&) = delete;
    Pass1Thread& operator=(const Pass1Thread&) = delete;

    // True when pass 1 read its input to the end without a stop.
    bool join() {
        if (thread_.joinable()) {
            pipe_.close_writer();
            thread_.join();
        }
        return finished_;
    }

  private:
    void run(PassContext& ctx, FILE* input) {
        setvbuf(input, buffer_.get(), _IOFBF, kInputBuffer);
        ctx.lex.input = input;
        try {
            compile_pass(ctx, 1);
            finished_ = true;
        } catch (...) {
            // A stop, or anything else: the run makes pass 1 itself, where
            // the stop reports as it always does.
            finished_ = false;
        }
        ctx.lex.input = nullptr;
        fclose(input);  // closes the pipe's reader: the chain writes on alone
    }

    // Both passes read the whole text; a large buffer saves calls. (The
    // stream is closed before the thread ends, so before the buffer goes.)
    static constexpr size_t kInputBuffer = 256 * 1024;
    BytePipe& pipe_;
    std::unique_ptr<char[]> buffer_;
    std::thread thread_;
    bool finished_ = false;
};

}  // namespace

Prepared prepare_with_pass_1(PassContext& ctx) {
    auto without_overlap = [&] {
        return prepare_in_chain(ctx) ? Prepared::prepared : Prepared::not_prepared;
    };
    if (ctx.staged_preparation) return without_overlap();
    BytePipe pipe;
    FILE* input = pipe.open_reader();
    if (!input) return without_overlap();

    // Pass 1's own context starts as pass 1 would find this one, with the
    // controller options read now: pass 1 reads no file of its own, so
    // nothing of it touches the file system the stages work in. It reports
    // nothing and has no file system to write to.
    auto pass_1 = std::make_unique<PassContext>();
    pass_1->fs_owner = std::make_shared<MemoryFileSystem>();
    pass_1->fs = pass_1->fs_owner.get();
    copy_pass_state(*pass_1, ctx);
    pass_1->cancel = ctx.cancel;
    if (!pass_1->controller_options_read) {
        const ControllerOptions options = read_controller_options(ctx);
        pass_1->controller_options_read = true;
        pass_1->controller_acc4 = options.acc4;
        pass_1->controller_ioexp = options.ioexp;
    }
    // As the run starts pass 1 (see compile_opened).
    BlockState& blocks = pass_1->blocks;
    blocks.if_stack.depth = blocks.else_stack.depth = blocks.while_stack.depth = 0;
    reset_reader(*pass_1);
    pass_1->instruction_counter = 1;
    pass_1->output_enabled = false;

    PipeSink feed(pipe);
    bool fed = false;
    bool prepared = false;
    bool pass_1_finished = false;
    std::unique_ptr<Pass1Thread> thread;
    try {
        thread = std::make_unique<Pass1Thread>(pipe, *pass_1, input);
    } catch (const std::system_error&) {
        // No second thread to be had: the run goes on without.
        fclose(input);
        return without_overlap();
    }
    prepared = prepare_in_chain(ctx, &feed, &fed);
    pass_1_finished = thread->join();
    if (!prepared) return Prepared::not_prepared;
    if (!fed || !pass_1_finished) return Prepared::prepared;
    copy_pass_state(ctx, *pass_1);
    return Prepared::with_pass_1;
}

}  // namespace tavoc
