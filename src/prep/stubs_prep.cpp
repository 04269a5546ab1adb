// Placeholder preparation stages: the source is copied to the temporary
// file in lower case without comments.
#include <cctype>
#include <cstring>

#include "driver/driver.h"
#include "driver/textio.h"
#include "prep/prep.h"

namespace tavoc {

void expand_includes(CompileContext& ctx) {
    ctx.temp = fopen(ctx.temp_name.c_str(), "w+");
    if (!ctx.temp) {
        log_printf(ctx, "\n\n ERROR: Unable to create temporary file!\n\n");
        stop_on_file_error(ctx);
    }
    // The source is read from its start, wherever earlier reading left the stream.
    rewind(ctx.source);
    char buf[256];
    int len = 0;
    while (read_line(ctx.source, buf, sizeof buf, &len)) {
        for (int i = 0; i < len; ++i) {
            if (buf[i] == ';') {
                // The semicolon becomes the line feed, so "A=1;x" is written as "a=1" and a line
                // feed, and a comment-only line stays as an empty one.
                buf[i] = '\n';
                len = i + 1;
                break;
            }
            // tolower needs a non-negative value, hence the cast for bytes above 127.
            buf[i] = static_cast<char>(tolower(static_cast<unsigned char>(buf[i])));
        }
        write_text(ctx.temp, buf, len);
    }
}
void apply_defines(CompileContext&) {}
void expand_macros(CompileContext&) {}
void split_expressions(CompileContext&) {}
void turbo_pass(CompileContext&) {}

}  // namespace tavoc
