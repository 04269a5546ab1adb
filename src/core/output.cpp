#include "core/output.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "lod/lod.h"

namespace tavoc {

namespace {

using lod::put_u16;

// The listing shows every record as one entry per word and every source
// line; a pass writes millions of them. They are formatted here rather than
// through printf, into a block of the context: while a compile pass runs
// (begin_output_blocks) the block goes to its stream only when it is full,
// otherwise at the end of each write.
constexpr size_t kBlockSize = size_t{1} << 18;
// A pass that has filled this many blocks writes the rest on a second
// thread (a small program's outputs are written before a thread would pay).
constexpr int kBlocksBeforeThread = 4;
// Pieces up to this size are formatted in the block; longer ones go past it.
constexpr size_t kLargestPiece = kBlockSize / 4;

using Pending = PendingBytes;

void write_out(FILE* f, const char* p, size_t n) {
    // Each stream is written by one thread at a time: no locking.
    if (f && n > 0) fwrite_unlocked(p, 1, n, f);
}

}  // namespace

// The kernel's share of writing a large listing is about as large as the
// formatting's, so while a pass collects the outputs, a full block goes to
// this thread and the pass formats on in a free one. The thread writes the
// blocks in the order they come, so each stream gets its bytes in order;
// nothing else touches a stream until everything handed over is written
// (drain).
class CompileContext::OutputThread {
  public:
    OutputThread() : thread_([this] { run(); }) {}
    ~OutputThread() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        work_.notify_one();
        thread_.join();
    }
    OutputThread(const OutputThread&) = delete;
    OutputThread& operator=(const OutputThread&) = delete;

    // Hands the block that p holds over for p.file and gives p a free one.
    void hand_over(Pending& p) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (free_.empty() && blocks_ < kBlocks) {
            free_.emplace_back(new char[kBlockSize]);
            ++blocks_;
        }
        done_.wait(lock, [this] { return !free_.empty(); });
        queue_.push_back({std::move(p.bytes), p.used, p.file});
        p.bytes = std::move(free_.back());
        free_.pop_back();
        p.used = 0;
        lock.unlock();
        work_.notify_one();
    }

    // Returns when every block handed over is written.
    void drain() {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return queue_.empty() && !writing_; });
    }

  private:
    // The two streams' blocks being filled and two being written.
    static constexpr int kBlocks = 2;

    struct Job {
        std::unique_ptr<char[]> bytes;
        size_t size;
        FILE* file;
    };

    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopped, and nothing left to write
            Job job = std::move(queue_.front());
            queue_.pop_front();
            writing_ = true;
            lock.unlock();
            write_out(job.file, job.bytes.get(), job.size);
            lock.lock();
            writing_ = false;
            free_.push_back(std::move(job.bytes));
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::deque<Job> queue_;
    std::vector<std::unique_ptr<char[]>> free_;
    int blocks_ = 0;
    bool writing_ = false;
    bool stop_ = false;
    std::thread thread_;
};

namespace {

// Writes what p has collected: through the thread when there is one, and
// waits until it is written.
void flush_pending(CompileContext& ctx, Pending& p) {
    if (ctx.output_thread) {
        if (p.used > 0) ctx.output_thread->hand_over(p);
        ctx.output_thread->drain();
    } else if (p.used > 0) {
        write_out(p.file, p.bytes.get(), p.used);
    }
    p.used = 0;
}

class BlockWriter {
  public:
    BlockWriter(CompileContext& ctx, Pending& p, FILE* f)
        : ctx_(ctx), p_(p), f_(f), collecting_(f && p.file == f) {
        if (!p.bytes) p.bytes.reset(new char[kBlockSize]);
        base_ = p.bytes.get();
        cur_ = base_ + (collecting_ ? p.used : 0);
    }
    ~BlockWriter() {
        if (collecting_) {
            p_.used = static_cast<size_t>(cur_ - base_);
        } else {
            write_out(f_, base_, static_cast<size_t>(cur_ - base_));
            p_.used = 0;
        }
    }
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // Room for n bytes (at most kLargestPiece); done() takes the new end.
    char* room(size_t n) {
        if (static_cast<size_t>(base_ + kBlockSize - cur_) < n) spill();
        return cur_;
    }
    void done(char* end) { cur_ = end; }

    void put(const char* s, size_t n) {
        if (n <= kLargestPiece) {
            char* q = room(n);
            memcpy(q, s, n);
            cur_ = q + n;
        } else {
            spill();
            if (collecting_) flush_pending(ctx_, p_);  // everything before it is written
            write_out(f_, s, n);
        }
    }
    void put(const char* s) { put(s, strlen(s)); }

  private:
    // Hands the full block on (to the thread, started with the first full
    // block of a pass) and goes on at the start of a free one.
    void spill() {
        if (collecting_ && ++p_.full_blocks > kBlocksBeforeThread && start_thread(ctx_)) {
            p_.used = static_cast<size_t>(cur_ - base_);
            ctx_.output_thread->hand_over(p_);
            base_ = p_.bytes.get();
        } else {
            write_out(f_, base_, static_cast<size_t>(cur_ - base_));
            if (collecting_) p_.used = 0;
        }
        cur_ = base_;
    }

    // False when no thread can be had; the blocks are then written here.
    static bool start_thread(CompileContext& ctx) {
        if (!ctx.output_thread) {
            try {
                ctx.output_thread = std::make_shared<CompileContext::OutputThread>();
            } catch (const std::system_error&) {
                return false;
            }
        }
        return true;
    }

    CompileContext& ctx_;
    Pending& p_;
    FILE* f_;
    bool collecting_;
    char* base_;
    char* cur_;
};

// Each helper appends to p and returns the new end.

// Upper-case hexadecimal with at least `width` digits, as "%0*X".
char* put_hex(char* p, unsigned value, int width) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (width == 4 && value <= 0xFFFF) {  // the common case: one 16-bit word
        p[0] = kHex[value >> 12];
        p[1] = kHex[(value >> 8) & 0xF];
        p[2] = kHex[(value >> 4) & 0xF];
        p[3] = kHex[value & 0xF];
        return p + 4;
    }
    char digits[8];
    int n = 0;
    do {
        digits[n++] = kHex[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (int i = n; i < width; ++i) *p++ = '0';
    while (n > 0) *p++ = digits[--n];
    return p;
}

// The two decimal digits of 0 to 99.
struct DigitPairs {
    char pair[100][2];
    constexpr DigitPairs() : pair() {
        for (int v = 0; v < 100; ++v) {
            pair[v][0] = static_cast<char>('0' + v / 10);
            pair[v][1] = static_cast<char>('0' + v % 10);
        }
    }
};

constexpr DigitPairs kDigitPairs;

// Decimal right-aligned in at least `width` characters, as "%*d".
char* put_decimal(char* p, int value, int width) {
    char digits[12];
    char* const end = digits + sizeof digits;
    char* q = end;
    unsigned m = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    while (m >= 100) {
        q -= 2;
        memcpy(q, kDigitPairs.pair[m % 100], 2);
        m /= 100;
    }
    if (m >= 10) {
        q -= 2;
        memcpy(q, kDigitPairs.pair[m], 2);
    } else {
        *--q = static_cast<char>('0' + m);
    }
    if (value < 0) *--q = '-';
    const int n = static_cast<int>(end - q);
    for (int i = n; i < width; ++i) *p++ = ' ';
    memcpy(p, q, static_cast<size_t>(n));
    return p + n;
}

// The page header "\f Page %d \t %s \t %s\n\n" with the page, the source
// and the date: at most this many bytes, and written at p.
size_t page_header_size(const CompileContext& ctx) {
    return 7 + 11 + 3 + ctx.source_name.size() + 3 + ctx.date_text.size() + 2;
}

// Copies the bytes of s to p and returns the place after them (the page
// header is pieces of text, none of them ended by a NUL in the buffer).
char* put_text(char* p, std::string_view s) {
    return std::copy(s.begin(), s.end(), p);
}

char* put_page_header(const CompileContext& ctx, char* p) {
    p = put_text(p, "\f Page ");
    p = put_decimal(p, ctx.listing_out.page, 0);
    p = put_text(p, " \t ");
    p = put_text(p, ctx.source_name);
    p = put_text(p, " \t ");
    p = put_text(p, ctx.date_text);
    return put_text(p, "\n\n");
}

// Counts one listing entry and opens a new page first when the current one
// holds 50 entries.
void page_break(CompileContext& ctx, BlockWriter& w) {
    if (++ctx.listing_out.line_on_page <= 50) return;
    ++ctx.listing_out.page;
    ctx.listing_out.line_on_page = 1;
    const size_t most = page_header_size(ctx);
    if (most <= kLargestPiece) {
        w.done(put_page_header(ctx, w.room(most)));
    } else {  // a source name longer than a piece of the block
        std::string header(most, '\0');
        header.resize(static_cast<size_t>(put_page_header(ctx, header.data()) - header.data()));
        w.put(header.data(), header.size());
    }
}

// The entry "<indent><hex>\n": five characters of indent, four hexadecimal
// digits for 16-bit values (wider ones get more digits).
constexpr size_t kIndent = 5;
constexpr size_t kEntrySize = kIndent + 8 + 1;
// What writing an entry may touch: an address is written as its counter's
// whole text block.
constexpr size_t kEntryRoom = kIndent + CountedText::kSize + 1;

// Two upper-case hexadecimal digits of every byte.
struct HexPairs {
    char pair[256][2];
    constexpr HexPairs() : pair() {
        constexpr char kHex[] = "0123456789ABCDEF";
        for (int b = 0; b < 256; ++b) {
            pair[b][0] = kHex[b >> 4];
            pair[b][1] = kHex[b & 0xF];
        }
    }
};

constexpr HexPairs kHexPairs;

// "     %04X\n": the opcode, the count and the words.
inline char* put_entry(char* p, unsigned value) {
    memcpy(p, "     ", kIndent);
    if (value <= 0xFFFF) {
        memcpy(p + kIndent, kHexPairs.pair[value >> 8], 2);
        memcpy(p + kIndent + 2, kHexPairs.pair[value & 0xFF], 2);
        p[kIndent + 4] = '\n';
        return p + kIndent + 5;
    }
    p = put_hex(p + kIndent, value, 4);
    *p++ = '\n';
    return p;
}

// "    $%04X\n": the record's address, as its counter holds it.
inline char* put_address_entry(char* p, CountedText& counter, int address) {
    memcpy(p, "    $", kIndent);
    p = counter.put(p + kIndent, address);
    *p++ = '\n';
    return p;
}

}  // namespace

void begin_output_blocks(CompileContext& ctx) {
    end_output_blocks(ctx);
    ctx.listing_out.pending.file = ctx.listing;
    ctx.download_out.pending.file = ctx.download;
    ctx.listing_out.pending.full_blocks = ctx.download_out.pending.full_blocks = 0;
}

void flush_output_blocks(CompileContext& ctx) {
    flush_pending(ctx, ctx.listing_out.pending);
    flush_pending(ctx, ctx.download_out.pending);
}

void end_output_blocks(CompileContext& ctx) {
    flush_output_blocks(ctx);
    ctx.output_thread.reset();  // written out: the thread ends
    ctx.listing_out.pending.file = nullptr;
    ctx.download_out.pending.file = nullptr;
}

void list_source_text(CompileContext& ctx, int number, int address, const char* text,
                      size_t length) {
    if (!ctx.listing) return;
    BlockWriter w(ctx, ctx.listing_out.pending, ctx.listing);
    page_break(ctx, w);
    // "%4d %4d: " with the numbers as their counters hold them.
    constexpr size_t kHead = 2 * CountedText::kSize + 3;
    const bool whole = length <= kLinePiece + 1;  // the prefix and a line piece in one go
    char* p = w.room(kHead + (whole ? length : 0));
    p = ctx.listing_out.line_number.put(p, number);
    *p++ = ' ';
    p = ctx.listing_out.line_address.put(p, address);
    *p++ = ':';
    *p++ = ' ';
    if (whole) {
        memcpy(p, text, length);
        w.done(p + length);
        return;
    }
    w.done(p);
    w.put(text, length);
}

void list_source_line(CompileContext& ctx, int number, int address, const char* text) {
    list_source_text(ctx, number, address, text, strlen(text));
}

void init_header(CompileContext& ctx) {
    lod::fill_header(ctx.download_out.header, ctx.version_major, ctx.version_minor);
}

void write_header(CompileContext& ctx) {
    if (ctx.download)
        fwrite(ctx.download_out.header, 1, sizeof ctx.download_out.header, ctx.download);
}

void rewrite_header(CompileContext& ctx) {
    lod::put_u32(ctx.download_out.header + lod::kRecordCountOffset,
                 static_cast<uint32_t>(ctx.instruction_counter));
    lod::put_u32(ctx.download_out.header + lod::kChecksumOffset, ctx.download_out.checksum);
    if (ctx.download) {
        flush_pending(ctx, ctx.download_out.pending);
        fseek(ctx.download, 0, SEEK_SET);
        fwrite(ctx.download_out.header, 1, sizeof ctx.download_out.header, ctx.download);
    }
}

uint32_t header_checksum(const CompileContext& ctx) {
    return lod::get_u32(ctx.download_out.header + lod::kChecksumOffset);
}

void write_record(CompileContext& ctx) {
    const Instruction& ins = ctx.cur;
    // The count byte, the words written, the listing and the program size
    // all use the same count: a count outside 0..99 from a faulty handler
    // must not leave a record whose count byte disagrees with its words.
    int count = ins.arg_count();
    if (count < 0) count = 0;
    if (count > kMaxArgs) count = kMaxArgs;
    const int address = ctx.listing_address++;
    for (int i = 0; i < ctx.record_sink_count; ++i)
        ctx.record_sinks[i]->record(ctx, ins, count, address);
}

void ListingOutput::record(CompileContext& ctx, const Instruction& ins, int count, int address) {
    // "    $%04X\n" with the address, "     %04X\n" with the opcode, then
    // "     %04hX\n" with the count and each word (16-bit values).
    if (!ctx.listing) return;
    BlockWriter w(ctx, pending, ctx.listing);
    const int entries = 3 + count;
    auto put = [&](char* p, int entry) {
        switch (entry) {
            case 0:
                return put_address_entry(p, record_address, address);
            case 1:
                return put_entry(p, static_cast<unsigned>(ins.hllcode));
            case 2:
                return put_entry(p, static_cast<unsigned short>(count));
            default:
                return put_entry(p, static_cast<unsigned short>(ins.args[entry - 2]));
        }
    };
    if (line_on_page + entries <= 50) {
        // The whole record on the current page: one check for room.
        line_on_page += entries;
        char* p = w.room(kEntrySize * static_cast<size_t>(entries - 1) + kEntryRoom);
        p = put_address_entry(p, record_address, address);
        p = put_entry(p, static_cast<unsigned>(ins.hllcode));
        p = put_entry(p, static_cast<unsigned short>(count));
        for (int k = 1; k <= count; ++k) p = put_entry(p, static_cast<unsigned short>(ins.args[k]));
        w.done(p);
        return;
    }
    // Over the end of a page: the record and the page headers inside it (one
    // for each 50 entries, and one more where it starts) in one room too.
    const size_t header = page_header_size(ctx);
    const size_t most =
        kEntryRoom * static_cast<size_t>(entries) + header * static_cast<size_t>(entries / 50 + 1);
    if (most <= kLargestPiece) {
        char* p = w.room(most);
        for (int e = 0; e < entries; ++e) {
            if (++line_on_page > 50) {
                ++page;
                line_on_page = 1;
                p = put_page_header(ctx, p);
            }
            p = put(p, e);
        }
        w.done(p);
    } else {
        for (int e = 0; e < entries; ++e) {
            page_break(ctx, w);
            w.done(put(w.room(kEntryRoom), e));
        }
    }
}

void DownloadOutput::record(CompileContext& ctx, const Instruction& ins, int count, int) {
    checksum += static_cast<uint32_t>(ins.hllcode & 0xFFFF);
    program_size += count + 2;
    if (ctx.download) {
        BlockWriter w(ctx, pending, ctx.download);
        uint8_t* buf = reinterpret_cast<uint8_t*>(w.room(2 + 2 * static_cast<size_t>(count)));
        buf[0] = static_cast<uint8_t>(ins.hllcode & 0xFF);
        buf[1] = static_cast<uint8_t>(count);
        for (int k = 1; k <= count; ++k) {
            uint16_t word = static_cast<uint16_t>(ins.args[k] & 0xFFFF);
            put_u16(buf + 2 * k, word);
            checksum += word;
        }
        w.done(reinterpret_cast<char*>(buf + 2 + 2 * count));
    } else {
        for (int k = 1; k <= count; ++k) checksum += static_cast<uint16_t>(ins.args[k]);
    }
}

void RecordCollector::record(CompileContext& ctx, const Instruction& ins, int count, int address) {
    if (!deliver) return;
    RecordInfo r;
    r.address = address;
    r.opcode = ins.hllcode & 0xFF;
    for (int k = 1; k <= count; ++k) r.words.push_back(static_cast<uint16_t>(ins.args[k]));
    const SourceLine& line = ctx.line;
    if (line.origin.file != 0 && line.origin.file <= ctx.origin_files.size()) {
        r.file = ctx.origin_files[line.origin.file - 1];
        r.line = static_cast<int>(line.origin.line);
    }
    // The statement as read: a NUL byte is a character of it, as in the listing.
    r.statement.assign(line.text, static_cast<size_t>(line.length));
    while (!r.statement.empty() && (r.statement.back() == '\n' || r.statement.back() == '\r'))
        r.statement.pop_back();
    deliver(std::move(r));
}

char* CountedText::put(char* p, int value) {
    if (size_ == 0 || value != value_) {
        if (value == next_) {
            char& last = text_[size_ - 1];
            if (last != '9' && last != 'F')
                ++last;
            else
                count_up();
        } else {
            convert(value);
        }
        value_ = value;
        // A decimal counts up from 0 to the largest int, a hex number as
        // far as it does not wrap around.
        const bool counts = form_ == Form::hex ? value != -1 : value >= 0 && value < INT_MAX;
        next_ = counts ? int64_t{value} + 1 : kNever;
    }
    memcpy(p, text_, kSize);
    return p + size_;
}

void CountedText::convert(int value) {
    char* end = form_ == Form::hex ? put_hex(text_, static_cast<unsigned>(value), 4)
                                   : put_decimal(text_, value, 4);
    size_ = static_cast<size_t>(end - text_);
}

void CountedText::count_up() {
    const char top = form_ == Form::hex ? 'F' : '9';
    for (size_t i = size_; i-- > 0;) {
        char& c = text_[i];
        if (c == ' ') {  // the padding of a decimal takes the carry
            c = '1';
            return;
        }
        if (c != top) {
            c = c == '9' ? 'A' : static_cast<char>(c + 1);
            return;
        }
        c = '0';
    }
    // Every digit carried: one more in front (at most 8 hex or 10 decimal).
    memmove(text_ + 1, text_, size_);
    text_[0] = '1';
    ++size_;
}

void list_line(CompileContext& ctx, const char* text) {
    if (!ctx.listing) return;
    BlockWriter w(ctx, ctx.listing_out.pending, ctx.listing);
    page_break(ctx, w);
    w.put(text);
}

void list_printf(CompileContext& ctx, const char* fmt, ...) {
    if (!ctx.listing) return;
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    va_list again;
    va_copy(again, ap);
    int n = vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    BlockWriter w(ctx, ctx.listing_out.pending, ctx.listing);
    page_break(ctx, w);
    if (n >= 0 && static_cast<size_t>(n) < sizeof text) {
        w.put(text, static_cast<size_t>(n));
    } else if (n > 0) {
        std::string longer(static_cast<size_t>(n) + 1, '\0');
        vsnprintf(longer.data(), longer.size(), fmt, again);
        w.put(longer.data(), static_cast<size_t>(n));
    }
    va_end(again);
}

}  // namespace tavoc
