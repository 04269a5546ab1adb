#include "base/textio.h"

#include <cstring>

namespace tavoc {

namespace {

// Character by character; the reference behaviour, used where the stream's
// buffer cannot be scanned directly.
int read_slow(FILE* f, char* buf, int n, int limit) {
    while (n < limit) {
        int c = getc_unlocked(f);
        if (c == EOF) break;
        if (c == '\r') {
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
    return n;
}

#if defined(__GLIBC__)
// The stages read every line of sources of millions of lines, several times
// over: the piece is copied straight out of the stream's read buffer, a run
// up to the next line feed or carriage return at a time. Only the buffer's
// read pointer moves, so the stream position stays exact for ftell/fseek.
int read_fast(FILE* f, char* buf, int limit) {
    int n = 0;
    while (n < limit) {
        char* p = f->_IO_read_ptr;
        char* end = f->_IO_read_end;
        if (p >= end) {
            // Empty buffer (or pushed-back characters): one character the
            // ordinary way refills it.
            int c = getc_unlocked(f);
            if (c == EOF) break;
            if (c == '\r' || c == '\n') {
                ungetc(c, f);
                return read_slow(f, buf, n, limit);
            }
            buf[n++] = static_cast<char>(c);
            continue;
        }
        size_t room = static_cast<size_t>(limit - n);
        size_t avail = static_cast<size_t>(end - p);
        size_t span = avail < room ? avail : room;
        // The first line feed or carriage return within the span.
        const char* stop = static_cast<const char*>(memchr(p, '\n', span));
        size_t scan = stop ? static_cast<size_t>(stop - p) : span;
        if (const void* cr = memchr(p, '\r', scan)) stop = static_cast<const char*>(cr);
        if (!stop) {
            memcpy(buf + n, p, span);
            n += static_cast<int>(span);
            f->_IO_read_ptr = p + span;
            continue;
        }
        size_t k = static_cast<size_t>(stop - p);
        if (*stop == '\n') {  // no carriage return before it: the line ends here
            memcpy(buf + n, p, k + 1);
            f->_IO_read_ptr = p + k + 1;
            return n + static_cast<int>(k) + 1;
        }
        memcpy(buf + n, p, k);
        n += static_cast<int>(k);
        f->_IO_read_ptr = p + k;
        // The line end itself the careful way (a carriage return may be
        // the last character of the buffer); a lone carriage return is an
        // ordinary character and the piece goes on.
        n = read_slow(f, buf, n, n + 1);
        if (buf[n - 1] == '\n') return n;
    }
    return n;
}
#endif

// After a full piece: the line end that follows it belongs to the piece
// (a line of exactly a piece's length is one piece). Anything else is left
// for the next piece; a lone carriage return is an ordinary character, so
// it goes back with the character that followed it.
int take_line_end(FILE* f, char* buf, int n) {
    int c = getc_unlocked(f);
    if (c == '\n') {
        buf[n++] = '\n';
    } else if (c == '\r') {
        int next = getc_unlocked(f);
        if (next == '\n') {
            buf[n++] = '\n';
        } else {
            if (next != EOF) ungetc(next, f);
            ungetc(c, f);
        }
    } else if (c != EOF) {
        ungetc(c, f);
    }
    return n;
}

}  // namespace

bool read_line(FILE* f, char* buf, int piece, int* length) {
    int n = 0;
    if (f && piece > 0) {
#if defined(__GLIBC__)
        n = read_fast(f, buf, piece);
#else
        n = read_slow(f, buf, 0, piece);
#endif
        if (n == piece && buf[n - 1] != '\n') n = take_line_end(f, buf, n);
    }
    buf[n] = '\0';
    if (length) *length = n;
    return n > 0;
}

size_t read_raw(FILE* f, char* buf, size_t limit) {
    size_t n = 0;
    if (!f) return 0;
    while (n < limit) {
#if defined(__GLIBC__)
        char* p = f->_IO_read_ptr;
        char* end = f->_IO_read_end;
        if (p < end) {
            size_t room = limit - n;
            size_t avail = static_cast<size_t>(end - p);
            size_t span = avail < room ? avail : room;
            const char* nl = static_cast<const char*>(memchr(p, '\n', span));
            size_t k = nl ? static_cast<size_t>(nl - p) + 1 : span;
            memcpy(buf + n, p, k);
            n += k;
            f->_IO_read_ptr = p + k;
            if (nl) return n;
            continue;
        }
#endif
        int c = getc_unlocked(f);
        if (c == EOF) return n;
        buf[n++] = static_cast<char>(c);
        if (c == '\n') return n;
    }
    // A full piece takes the line feed that follows it.
    int c = getc_unlocked(f);
    if (c == '\n')
        buf[n++] = '\n';
    else if (c != EOF)
        ungetc(c, f);
    return n;
}

void read_in_blocks(FILE* f, std::unique_ptr<char[]>& owner) {
    if (!f) return;
    owner.reset(new char[kReadBlock]);
    setvbuf(f, owner.get(), _IOFBF, kReadBlock);
}

void write_text(FILE* f, const char* buf, int length) {
    // The streams are the run's own, used by one thread: no locking.
    if (!f || length <= 0) return;
    const size_t n = static_cast<size_t>(length);
#if defined(__GLIBC__)
    // The stages write millions of short pieces: a piece that fits in the
    // stream's write buffer is copied there, as putc does with a character
    // (outside writing, and before the first write, the buffer has no room
    // and the call below sets it up).
    if (f->_IO_write_ptr < f->_IO_write_end &&
        static_cast<size_t>(f->_IO_write_end - f->_IO_write_ptr) >= n) {
        memcpy(f->_IO_write_ptr, buf, n);
        f->_IO_write_ptr += n;
        return;
    }
#endif
    fwrite_unlocked(buf, 1, n, f);
}

}  // namespace tavoc
