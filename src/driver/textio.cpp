/*
 * Reads text in bounded pieces and writes runs of bytes; a null file reads as an ended one and
 * takes no output.
 */
#include "driver/textio.h"

namespace tavoc {

bool read_line(FILE* f, char* buf, int size, int* length) {
    int n = 0;
    if (f) {
        while (n < size - 1) {
            int c = getc_unlocked(f);
            if (c == EOF) break;
            if (c == '\r') {
                // Needs one byte of lookahead: a carriage return before anything else is kept, and
                // the byte after it is pushed back.
                int next = getc_unlocked(f);
                if (next == '\n') {
                    c = '\n';
                } else if (next != EOF) {
                    ungetc(next, f);
                }
            }
            buf[n++] = static_cast<char>(c);
            if (c == '\n') break;
        }
    }
    buf[n] = '\0';
    if (length) *length = n;
    return n > 0;
}

void write_text(FILE* f, const char* buf, int length) {
    if (f && length > 0) fwrite(buf, 1, static_cast<size_t>(length), f);
}

}  // namespace tavoc
