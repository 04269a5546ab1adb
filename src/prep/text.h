// Small text helpers shared by the preparation stages. Lines are handled as
// byte strings with an explicit length, so that NUL bytes read from a source
// are carried as data and never cut a search short.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavoc {

struct CompileContext;

// Longest line a substitution may build. Definitions and macro arguments can
// multiply a line's length; past this the run stops instead of growing
// without bound.
inline constexpr size_t kMaxExpandedLine = 65535;

// A set of separator bytes, tested by table look-up.
class CharSet {
  public:
    constexpr explicit CharSet(std::string_view chars) {
        for (char c : chars) in_[static_cast<unsigned char>(c)] = true;
    }
    constexpr bool has(char c) const { return in_[static_cast<unsigned char>(c)]; }

  private:
    bool in_[256] = {};
};

// Hash of std::string keys that also looks up string_views, so that a name
// can be searched for without building a string.
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// A quick test that rules out most words that are none of a set of names:
// it keeps the lengths and the first bytes of the names.
class NameFilter {
  public:
    void add(std::string_view name) {
        if (name.empty()) return;
        lengths_ |= uint64_t{1} << std::min<size_t>(name.size(), 63);
        starts_[static_cast<unsigned char>(name[0])] = true;
    }
    bool may_be_name(std::string_view word) const {
        return !word.empty() && (lengths_ >> std::min<size_t>(word.size(), 63) & 1) != 0 &&
               starts_[static_cast<unsigned char>(word[0])];
    }

  private:
    uint64_t lengths_ = 0;  // bit n: a name of n bytes (63: 63 or more)
    bool starts_[256] = {};
};

// Lower-cases the ASCII letters of s in place; other bytes stay as they are.
void lower_in_place(std::string& s);
void lower_in_place(char* s, size_t n);

// The first position of `word` (lower case) in s, ignoring the case of the
// ASCII letters of s: what searching a lower-cased copy would give, without
// the copy.
size_t find_ignoring_case(std::string_view s, std::string_view word);

inline bool contains(std::string_view s, std::string_view word) {
    return s.find(word) != std::string_view::npos;
}

// Reads one piece of at most `piece` characters into `line`, with the line
// feed that ends it (also right after a full piece). Returns false at the end of the file.
bool read_piece(FILE* f, std::string& line, int piece = 255);

// Closes f (if open) and clears the slot that held it.
void close_slot(FILE*& f);

// The stops of a stage whose working file cannot be opened or created: the
// message with the file's name, then the common stop, deleting `remove`.
[[noreturn]] void stop_cannot_open(CompileContext& ctx, const std::string& name,
                                   std::vector<std::string> remove = {});
[[noreturn]] void stop_cannot_create(CompileContext& ctx, const std::string& name,
                                     std::vector<std::string> remove = {});

// Larger buffers for the two working streams of a stage (ctx.temp and
// ctx.aux): every stage reads and writes whole files of tens of megabytes,
// and the default buffer of a few kilobytes costs a system call for every
// few dozen lines. The streams must be closed before their buffers go, so
// the guard closes both slots when the stage ends, also through a stop.
class StageStreams {
  public:
    explicit StageStreams(CompileContext& ctx);
    ~StageStreams();
    StageStreams(const StageStreams&) = delete;
    StageStreams& operator=(const StageStreams&) = delete;
    // Gives the stream just opened into ctx.temp or ctx.aux (before any
    // reading or writing) its buffer; other streams and null are left alone.
    void buffer(FILE* f);

  private:
    static constexpr size_t kSize = 128 * 1024;
    CompileContext& ctx_;
    std::unique_ptr<char[]> temp_buf_;
    std::unique_ptr<char[]> aux_buf_;
};

// Makes the intermediate file's text the temporary file's; the map the stage
// wrote beside the intermediate file becomes the current one. With `keep`
// the intermediate file stays as well, holding the same text.
void copy_intermediate_back(CompileContext& ctx, bool keep);

// Opens a stage's intermediate file as a new, empty file. The name may still
// be a second link to the temporary file's text (see copy_intermediate_back):
// it is removed first, so the temporary file is never truncated through it.
FILE* create_intermediate(CompileContext& ctx);

// The usual start of a stage: the temporary file opened for reading as
// ctx.temp and the intermediate file created as ctx.aux, both with the
// stage's buffers; a file that cannot be opened or created stops the run.
void open_stage_files(CompileContext& ctx, StageStreams& streams);

}  // namespace tavoc
