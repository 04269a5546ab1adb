#include "lsp/framing.h"

#include <cctype>
#include <cstring>

namespace tavoc::lsp {

namespace {

constexpr size_t kMaxHeaderLine = 8192;

// Reads a header line without its "\r\n" (or "\n"). False at the end of the
// input. A line longer than kMaxHeaderLine is cut (the rest is consumed).
bool read_header_line(FILE* in, std::string& line, bool& too_long) {
    line.clear();
    too_long = false;
    int c;
    bool any = false;
    while ((c = getc(in)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (line.size() < kMaxHeaderLine) {
            line.push_back(static_cast<char>(c));
        } else {
            too_long = true;
        }
    }
    if (c == EOF && !any) return false;
    if (c == EOF) return false;  // a header cut by the end of the input is no message
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool equals_ignoring_case(const std::string& a, const char* b) {
    size_t n = strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

}  // namespace

ReadStatus read_message(FILE* in, std::string& body, std::string& problem) {
    body.clear();
    problem.clear();
    std::string line;
    bool too_long = false;
    bool have_length = false;
    bool any_line = false;
    unsigned long long length = 0;
    for (;;) {
        if (!read_header_line(in, line, too_long)) return ReadStatus::end;
        if (line.empty()) {
            if (!any_line) continue;  // blank lines between messages
            break;
        }
        any_line = true;
        // Lines that are not "Name: value" are ignored like unknown fields;
        // only the length decides whether a body can be read.
        size_t colon = line.find(':');
        if (too_long || colon == std::string::npos) continue;
        std::string name = trim(line.substr(0, colon));
        std::string value = trim(line.substr(colon + 1));
        if (!equals_ignoring_case(name, "content-length")) continue;  // Content-Type and others
        bool digits = !value.empty() && value.size() <= 18;
        for (char ch : value) digits = digits && ch >= '0' && ch <= '9';
        if (!digits) {
            problem = "invalid Content-Length: " + value.substr(0, 40);
            continue;
        }
        length = std::stoull(value);
        have_length = true;
    }
    if (!have_length) {
        if (problem.empty()) problem = "header without Content-Length";
        return ReadStatus::bad;
    }
    if (length > kMaxBody) {
        // Read past the body so that the next message is found.
        char buf[65536];
        unsigned long long left = length;
        while (left > 0) {
            size_t want = left < sizeof buf ? static_cast<size_t>(left) : sizeof buf;
            size_t got = fread(buf, 1, want, in);
            if (got == 0) return ReadStatus::end;
            left -= got;
        }
        problem = "message of " + std::to_string(length) + " bytes is too large";
        return ReadStatus::bad;
    }
    body.resize(static_cast<size_t>(length));
    size_t got = length ? fread(body.data(), 1, body.size(), in) : 0;
    if (got != body.size()) {
        body.clear();
        return ReadStatus::end;
    }
    return ReadStatus::message;
}

bool MessageWriter::write(const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_) return false;
    std::string header = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    if (fwrite(header.data(), 1, header.size(), out_) != header.size() ||
        fwrite(body.data(), 1, body.size(), out_) != body.size() || fflush(out_) != 0)
        failed_ = true;
    return !failed_;
}

}  // namespace tavoc::lsp
