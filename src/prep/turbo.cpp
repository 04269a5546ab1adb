// Turbo pass: the prepared source is copied into the turbo file program by
// program, with directive lines that name the fast register each program
// reads: "turbo_on()" after the PLC program's label and "turbo(p, code)"
// before the lines that use a register (p is 0 in the PLC program, 1
// elsewhere). The pass works on text with substring tests.
//
// Lines that need no directive are held back and written with the next line
// that is copied, so that a directive stands before the whole run of lines it
// belongs to.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/textio.h"
#include "core/origins.h"
#include "core/stop.h"
#include "prep/pieces.h"
#include "prep/prep.h"
#include "prep/text.h"

namespace tavoc {

namespace {

inline constexpr int kTurboPiece = 199;
inline constexpr int kNoRegister = -1;
// Axis not found: such codes never give a directive.
inline constexpr int kUnknownAxis = 128;
inline constexpr int kMaxDirectiveCode = 64;

struct BlockMark {
    int code = kNoRegister;
    bool used = false;  // the line that opened the block selected a register
};

// The register of the enclosing IF/WHILE blocks. It keeps the innermost 30
// levels: a deeper push forgets the outermost one, and a pop of an empty
// stack (a stray endif or wend) gives "no register" and changes nothing.
// Lines that merely contain the letters "if" push too, and never pop; the
// innermost levels are the ones that the real blocks need.
class BlockMarks {
  public:
    void clear() { count_ = head_ = 0; }
    void push(BlockMark m) {
        if (count_ == kDepth) {
            head_ = (head_ + 1) % kDepth;
            --count_;
        }
        marks_[(head_ + count_) % kDepth] = m;
        ++count_;
    }
    BlockMark pop() {
        if (count_ == 0) return {};
        --count_;
        return marks_[(head_ + count_) % kDepth];
    }
    BlockMark top() const {
        return count_ == 0 ? BlockMark{} : marks_[(head_ + count_ - 1) % kDepth];
    }

  private:
    static constexpr int kDepth = 30;
    BlockMark marks_[kDepth];
    int count_ = 0;
    int head_ = 0;
};

// The line without its comment, in lower case, into `s` (reused from line
// to line).
void scan_text(std::string_view line, std::string& s) {
    s.assign(line.substr(0, line.find(';')));
    lower_in_place(s);
}

// Axis 0..3 of the first `word` followed by a digit 1..4, or -1.
int axis_of(std::string_view s, const char* word) {
    std::string_view w(word);
    for (size_t p = s.find(w); p != std::string_view::npos; p = s.find(w, p + 1)) {
        size_t d = p + w.size();
        if (d < s.size() && s[d] >= '1' && s[d] <= '4') return s[d] - '1';
    }
    return -1;
}

int axis_code(std::string_view s, const char* word, int base) {
    int axis = axis_of(s, word);
    return axis < 0 ? kUnknownAxis : base + axis;
}

int position_code(std::string_view s) {
    int base = contains(s, "index_") ? 8 : contains(s, "probe_") ? 12 : 0;
    return axis_code(s, "pos", base);
}

// The mask of a register test: the third blank-separated word from "_reg"
// on, decimal, or hexadecimal from an 'x' on.
uint32_t register_mask(std::string_view s) {
    size_t p = s.find("_reg");
    auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
    for (int word = 1; word < 3; ++word) {
        while (p < s.size() && !is_blank(s[p])) ++p;
        while (p < s.size() && is_blank(s[p])) ++p;
    }
    uint64_t value = 0;
    bool hex = false;
    for (; p < s.size(); ++p) {
        char c = s[p];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c == 'x') {
            hex = true;
            value = 0;
            continue;
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            break;
        }
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        if (value > UINT32_MAX) value = UINT32_MAX;  // no single-bit mask any more
    }
    return static_cast<uint32_t>(value);
}

int register_code(std::string_view s) {
    bool ferr = contains(s, "ferr");
    int base = ferr ? 4 : 0;
    switch (register_mask(s)) {
        case 1:
            return base;
        case 2:
            return base + 1;
        case 4:
            return base + 2;
        case 8:
            return base + 3;
        default:
            return ferr ? 131 : 127;
    }
}

// The pieces held back by the pass, in order: in memory up to a limit and
// beyond it in a scratch file, so that a long run of lines that need no
// directive does not make the memory grow with the program.
class HeldPieces {
  public:
    explicit HeldPieces(FileSystem& fs) : fs_(fs) {}
    ~HeldPieces() {
        if (spill_) fclose(spill_);
    }
    HeldPieces(const HeldPieces&) = delete;
    HeldPieces& operator=(const HeldPieces&) = delete;

    void add(std::string_view text, const Origin& origin) {
        bytes_.append(text);
        pieces_.push_back({bytes_.size(), origin});
        if (bytes_.size() >= kMemoryLimit) spill();
    }

    // Gives every piece (its bytes may be changed) to `use`, then drops them.
    template <typename Use>
    void take(Use use) {
        if (spilled_ > 0 && spill_ && fseeko(spill_, 0, SEEK_SET) == 0) {
            std::string text;
            for (size_t i = 0; i < spilled_; ++i) {
                SpilledHeader h;
                if (fread(&h, sizeof h, 1, spill_) != 1) break;
                text.resize(h.length);
                if (h.length > 0 && fread(text.data(), 1, h.length, spill_) != h.length) break;
                use(text.data(), text.size(), h.origin);
            }
        }
        size_t start = 0;
        for (const Piece& p : pieces_) {
            use(bytes_.data() + start, p.end - start, p.origin);
            start = p.end;
        }
        clear();
    }

    void clear() {
        bytes_.clear();
        pieces_.clear();
        spilled_ = 0;
        spill_end_ = 0;
    }

  private:
    static constexpr size_t kMemoryLimit = 1 << 20;
    struct Piece {
        size_t end;
        Origin origin;
    };
    struct SpilledHeader {
        size_t length;
        Origin origin;
    };

    void spill() {
        if (!spill_) spill_ = fs_.scratch();
        if (!spill_ || fseeko(spill_, spill_end_, SEEK_SET) != 0) return;  // stays in memory
        size_t start = 0;
        for (const Piece& p : pieces_) {
            SpilledHeader h{p.end - start, p.origin};
            fwrite(&h, sizeof h, 1, spill_);
            fwrite(bytes_.data() + start, 1, h.length, spill_);
            start = p.end;
        }
        spill_end_ = ftello(spill_);
        spilled_ += pieces_.size();
        bytes_.clear();
        pieces_.clear();
    }

    FileSystem& fs_;
    std::string bytes_;
    std::vector<Piece> pieces_;
    FILE* spill_ = nullptr;
    off_t spill_end_ = 0;
    size_t spilled_ = 0;
};

// The pass reads the prepared text in pieces of at most 199 bytes as they
// stand. Each piece is tested and then held back until it is known whether a
// directive goes before it: the lines of a program are written, lower-cased,
// when a line that needs copying comes (after its directive, if any), and
// the lines outside programs are passed over. Copied lines keep their
// origins, and a directive line gets the origin of the line that called for
// it.
class TurboPass : public PieceStage {
  public:
    TurboPass(FileSystem& fs, TextSink& out) : out_(out), held_(fs) {}

    void piece(std::string_view line, const Origin& origin) override {
        in_origin_ = origin;
        scan_text(line, scan_);
        if (!in_program_) {
            find_program(line);
            return;
        }
        held_.add(line, origin);
        process_line();
    }

    // Lines held back at the end of the text are never copied.
    void end() override { out_.finish(); }

  private:
    void find_program(std::string_view line) {
        std::string& scan = scan_;
        if (!contains(scan, ":")) return;
        blocks_.clear();
        c_ = kNoRegister;
        p_ = 1;
        if (contains(scan, "plc_program:")) {
            p_ = 0;
        }
        // A label line with a comment must still end its line.
        if (line.back() == '\n' && (scan.empty() || scan.back() != '\n') && p_ != 0) scan += '\n';
        out_.set_origin(in_origin_);
        out_.write(scan);
        if (p_ == 0) {
            // The directive's lines are marked as the pass's own, at the label.
            Origin directive = in_origin_;
            directive.flags |= kOriginTurboDirective;
            out_.set_origin(directive);
            out_.write("\nturbo_on()\n");
        }
        // The label's own piece is written as its scan text.
        copy_at_line_start_ = line.back() == '\n';
        in_program_ = true;
    }

    void process_line() {
        const std::string& s = scan_;
        bool copy = false, used = false;
        if (contains(s, "call")) {
            c_ = kNoRegister;
            copy = true;
        } else if (contains(s, "_reg")) {
            if (contains(s, "ferr") || contains(s, "posbrk")) {
                used = copy = true;
                select(register_code(s));
            }
        } else if (contains(s, "pos") && !contains(s, "cpos")) {
            int code = position_code(s);
            if (code != c_ && code <= kMaxDirectiveCode) {
                used = copy = true;
                select(code);
            }
        } else if (contains(s, "err") || (contains(s, "vel") && !contains(s, "cvel"))) {
            int code = contains(s, "err") ? axis_code(s, "err", 4) : axis_code(s, "vel", 14);
            copy = true;
            if (code != c_ && code <= kMaxDirectiveCode) {
                used = true;
                select(code);
            }
        } else if (contains(s, "wend")) {
            BlockMark m = blocks_.pop();
            if (m.used) select(m.code);
            copy = true;
        } else if (contains(s, "else")) {
            c_ = blocks_.top().code;
            copy = true;
        } else if (contains(s, "endif")) {
            BlockMark m = blocks_.pop();
            if (m.used) c_ = m.code;
            copy = true;
        } else if (contains(s, "end")) {
            copy = true;
            in_program_ = false;
        }
        if ((contains(s, "while") || contains(s, "if")) && !contains(s, "endif")) {
            blocks_.push({c_, used});
            copy = true;
        }
        if (copy) write_held();
        // Outside a program nothing held is written.
        if (!in_program_) held_.clear();
    }

    // Writes the directive for `code` unless it is the register in use.
    void select(int code) {
        if (code == c_) return;
        char directive[48];
        int n = snprintf(directive, sizeof directive, "\nturbo(%d, 0x%x)\n", p_,
                         static_cast<unsigned>(code));
        Origin marked = in_origin_;
        marked.flags |= kOriginTurboDirective;
        out_.set_origin(marked);
        out_.write(directive, static_cast<size_t>(n));
        c_ = code;
    }

    // The held-back pieces and the current one, lower-cased; a piece that
    // begins a line brings that line's origin.
    void write_held() {
        held_.take([this](char* text, size_t length, const Origin& origin) {
            if (length == 0) return;
            if (copy_at_line_start_) out_.set_origin(origin);
            lower_in_place(text, length);
            out_.write(text, length);
            copy_at_line_start_ = text[length - 1] == '\n';
        });
    }

    TextSink& out_;
    Origin in_origin_;
    bool in_program_ = false;
    bool copy_at_line_start_ = true;
    int p_ = 1;
    int c_ = kNoRegister;
    BlockMarks blocks_;
    HeldPieces held_;
    // The scan text of the piece in hand.
    std::string scan_;
};

}  // namespace

std::unique_ptr<PieceStage> turbo_stage(FileSystem& fs, TextSink& out) {
    return std::make_unique<TurboPass>(fs, out);
}

void turbo_pass(CompileContext& ctx) {
    // A file that cannot be opened leaves no turbo file, which the driver
    // reports when it opens the compile input.
    StageStreams streams(ctx);
    ctx.temp = ctx.fs->open(ctx.temp_name, "r");
    if (!ctx.temp) return;
    streams.buffer(ctx.temp);
    ctx.aux = ctx.fs->open(ctx.turbo_name, "w");
    if (!ctx.aux) {
        close_slot(ctx.temp);
        return;
    }
    streams.buffer(ctx.aux);
    // The turbo file has its own map, which the compile passes read.
    OriginWriter out(ctx.aux, begin_origin_map(ctx));
    OriginCursor origins(ctx.origin_map);
    TurboPass pass(*ctx.fs, out);
    char buf[kTurboPiece + 1];
    bool at_line_start = true;
    Origin origin;
    while (size_t n = read_raw(ctx.temp, buf, kTurboPiece)) {
        if (at_line_start) origin = origins.next();
        at_line_start = buf[n - 1] == '\n';
        pass.piece(std::string_view(buf, n), origin);
    }
    pass.end();
    close_slot(ctx.temp);
    close_slot(ctx.aux);
    commit_origin_map(ctx);
}

}  // namespace tavoc
