#include "prep/text.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/textio.h"
#include "core/context.h"
#include "core/origins.h"
#include "core/stop.h"

namespace tavoc {

void lower_in_place(char* s, size_t n) {
    // Without a branch per byte, so the loop runs over many bytes at once.
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        s[i] = static_cast<char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 32 : 0));
    }
}

void lower_in_place(std::string& s) {
    lower_in_place(s.data(), s.size());
}

size_t find_ignoring_case(std::string_view s, std::string_view word) {
    if (word.size() > s.size()) return std::string_view::npos;
    if (word.empty()) return 0;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    char first = word[0];
    bool letter = first >= 'a' && first <= 'z';
    size_t last = s.size() - word.size();
    for (size_t i = 0; i <= last; ++i) {
        // A first byte that is no letter has one form: look for it directly.
        if (!letter) {
            const void* p = memchr(s.data() + i, first, last + 1 - i);
            if (!p) break;
            i = static_cast<size_t>(static_cast<const char*>(p) - s.data());
        }
        size_t k = 0;
        while (k < word.size() && lower(s[i + k]) == word[k]) ++k;
        if (k == word.size()) return i;
    }
    return std::string_view::npos;
}

bool read_piece(FILE* f, std::string& line, int piece) {
    char buf[512];
    if (piece > static_cast<int>(sizeof buf) - 2) piece = sizeof buf - 2;
    int len = 0;
    bool got = read_line(f, buf, piece, &len);
    line.assign(buf, static_cast<size_t>(len));
    return got;
}

void close_slot(FILE*& f) {
    if (f) {
        fclose(f);
        f = nullptr;
    }
}

void stop_cannot_open(CompileContext& ctx, const std::string& name,
                      std::vector<std::string> remove) {
    log_printf(ctx, "\n ERROR: Unable to open FILE %s!\n\n", name.c_str());
    stop_on_file_error(ctx, std::move(remove));
}

void stop_cannot_create(CompileContext& ctx, const std::string& name,
                        std::vector<std::string> remove) {
    log_printf(ctx, "\n ERROR: Unable to create FILE %s!\n\n", name.c_str());
    stop_on_file_error(ctx, std::move(remove));
}

StageStreams::StageStreams(CompileContext& ctx)
    : ctx_(ctx), temp_buf_(new char[kSize]), aux_buf_(new char[kSize]) {}

StageStreams::~StageStreams() {
    close_slot(ctx_.temp);
    close_slot(ctx_.aux);
}

void StageStreams::buffer(FILE* f) {
    if (!f) return;
    if (f == ctx_.temp)
        setvbuf(f, temp_buf_.get(), _IOFBF, kSize);
    else if (f == ctx_.aux)
        setvbuf(f, aux_buf_.get(), _IOFBF, kSize);
}

FILE* create_intermediate(CompileContext& ctx) {
    ctx.fs->remove(ctx.intermediate_name);
    return ctx.fs->open(ctx.intermediate_name, "w+");
}

namespace {

void copy_bytes(CompileContext& ctx) {
    ctx.temp = ctx.fs->open(ctx.temp_name, "w");
    if (!ctx.temp) stop_cannot_open(ctx, ctx.temp_name);
    ctx.aux = ctx.fs->open(ctx.intermediate_name, "r");
    if (!ctx.aux) stop_cannot_create(ctx, ctx.intermediate_name);
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, ctx.aux)) > 0) fwrite(buf, 1, n, ctx.temp);
    close_slot(ctx.temp);
    close_slot(ctx.aux);
}

}  // namespace

void copy_intermediate_back(CompileContext& ctx, bool keep) {
    // Both are the run's own working files, so the text need not be copied:
    // the intermediate file is renamed over the temporary file, or, when it
    // is to stay, the temporary file becomes a second name for it. Either
    // way the files hold exactly the bytes a copy would. Every later stage
    // creates its files afresh (create_intermediate), so writing one name
    // never changes the other. A file system that can do neither gets a copy.
    bool moved;
    if (keep) {
        ctx.fs->remove(ctx.temp_name);
        moved = ctx.fs->link(ctx.intermediate_name, ctx.temp_name);
    } else {
        moved = ctx.fs->rename(ctx.intermediate_name, ctx.temp_name);
    }
    if (!moved) {
        copy_bytes(ctx);
        if (!keep) ctx.fs->remove(ctx.intermediate_name);
    }
    // The lines are the intermediate file's, so are their origins.
    commit_origin_map(ctx);
}

void open_stage_files(CompileContext& ctx, StageStreams& streams) {
    ctx.temp = ctx.fs->open(ctx.temp_name, "r");
    if (!ctx.temp) stop_cannot_open(ctx, ctx.temp_name);
    streams.buffer(ctx.temp);
    ctx.aux = create_intermediate(ctx);
    if (!ctx.aux) stop_cannot_create(ctx, ctx.intermediate_name);
    streams.buffer(ctx.aux);
}

}  // namespace tavoc
