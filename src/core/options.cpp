// The controller options Acc4 and IOExp. On Windows they live in the
// registry under HKEY_CURRENT_USER\SOFTWARE\ORVIK; here they are read from a
// registry export of that key, the file regedit writes ("REGEDIT4" or
// "Windows Registry Editor Version 5.00", ASCII/UTF-8 or UTF-16LE with a
// byte-order mark), so a user can carry the settings over unchanged.
//
// The value is read as the registry query of the controller tools reads it:
// into a buffer of 10 bytes, so larger data reads as 0, and otherwise the
// first four bytes as a little-endian integer, missing bytes being 0.
#include "core/options.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tavoc {

namespace {

constexpr std::string_view kKey = "HKEY_CURRENT_USER\\SOFTWARE\\ORVIK";
constexpr size_t kQueryBuffer = 10;

// Registry names compare without regard to case.
char fold(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

std::string read_file(const CompileContext& ctx) {
    std::string out;
    if (!ctx.options_file.empty() && !ctx.fs->read_all(ctx.options_file, out)) out.clear();
    return out;
}

void append_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The export as 8-bit text: UTF-16LE (with its byte-order mark) becomes
// UTF-8; a UTF-8 byte-order mark is dropped.
std::string decode(const std::string& raw) {
    auto byte = [&raw](size_t i) { return static_cast<unsigned char>(raw[i]); };
    if (raw.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
        return raw.substr(3);
    if (raw.size() < 2 || byte(0) != 0xFF || byte(1) != 0xFE) return raw;
    std::string out;
    out.reserve(raw.size() / 2);
    for (size_t i = 2; i + 1 < raw.size(); i += 2) {
        unsigned u = byte(i) | byte(i + 1) << 8;
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < raw.size()) {
            unsigned low = byte(i + 2) | byte(i + 3) << 8;
            if (low >= 0xDC00 && low < 0xE000) {
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        append_utf8(out, u);
    }
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = fold(c);
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A quoted text from s[0] == '"' on, with the escapes \\ and \" of the
// export; `rest` receives what follows the closing quote.
bool parse_quoted(std::string_view s, std::string& text, std::string_view& rest) {
    if (s.empty() || s.front() != '"') return false;
    text.clear();
    for (size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            rest = s.substr(i + 1);
            return true;
        }
        if (c == '\\' && i + 1 < s.size()) c = s[++i];
        text += c;
    }
    return false;
}

// The data of one value: "text", dword:XXXXXXXX, hex:.. or hex(N):..
bool parse_data(std::string_view s, std::string& data) {
    s = trim(s);
    data.clear();
    if (!s.empty() && s.front() == '"') {
        std::string_view rest;
        if (!parse_quoted(s, data, rest) || !trim(rest).empty()) return false;
        data += '\0';
        return true;
    }
    auto starts = [&s](std::string_view p) {
        return s.size() >= p.size() && same_name(s.substr(0, p.size()), p);
    };
    if (starts("dword:")) {
        std::string_view digits = s.substr(6);
        if (digits.empty() || digits.size() > 8) return false;
        uint32_t v = 0;
        for (char c : digits) {
            int d = hex_digit(c);
            if (d < 0) return false;
            v = v << 4 | static_cast<uint32_t>(d);
        }
        for (int i = 0; i < 4; ++i) data += static_cast<char>(v >> (8 * i) & 0xFF);
        return true;
    }
    if (!starts("hex")) return false;
    s.remove_prefix(3);
    if (!s.empty() && s.front() == '(') {
        size_t close = s.find(')');
        if (close == std::string_view::npos || close == 1) return false;
        for (char c : s.substr(1, close - 1))
            if (hex_digit(c) < 0) return false;
        s.remove_prefix(close + 1);
    }
    if (s.empty() || s.front() != ':') return false;
    s.remove_prefix(1);
    if (trim(s).empty()) return true;  // no data bytes
    while (true) {
        size_t comma = s.find(',');
        std::string_view item = trim(s.substr(0, comma));
        if (item.empty() || item.size() > 2) return false;
        int v = 0;
        for (char c : item) {
            int d = hex_digit(c);
            if (d < 0) return false;
            v = v << 4 | d;
        }
        data += static_cast<char>(v);
        if (comma == std::string_view::npos) return true;
        s.remove_prefix(comma + 1);
    }
}

// Next physical line of `text` from `pos` on, without its line end.
bool next_line(const std::string& text, size_t& pos, std::string_view& line) {
    if (pos >= text.size()) return false;
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    line = std::string_view(text).substr(pos, end - pos);
    pos = end + 1;
    return true;
}

// Finds value `name` in the key; `found` tells whether it is there, `data`
// holds its bytes (empty when its line could not be parsed). A value given
// twice takes its last definition, as importing the file would.
void find_value(const std::string& text, const char* name, bool& found, std::string& data) {
    size_t pos = 0;
    std::string_view line;
    bool in_key = false;
    std::string value_name;
    std::string joined;
    found = false;
    while (next_line(text, pos, line)) {
        line = trim(line);
        if (line.empty()) continue;
        if (line.front() == '[') {
            size_t close = line.rfind(']');
            in_key =
                close != std::string_view::npos && same_name(trim(line.substr(1, close - 1)), kKey);
            continue;
        }
        std::string_view rest;
        if (!in_key || !parse_quoted(line, value_name, rest)) continue;
        rest = trim(rest);
        if (rest.empty() || rest.front() != '=') continue;
        rest.remove_prefix(1);
        // Long hex lists go on over lines that end in a backslash.
        joined.assign(trim(rest));
        while (!joined.empty() && joined.back() == '\\' && next_line(text, pos, line)) {
            joined.pop_back();
            joined.append(trim(line));
        }
        if (!same_name(value_name, name)) continue;
        found = true;
        if (!parse_data(joined, data)) data.clear();
    }
}

}  // namespace

std::string default_options_file() {
    const char* xdg = getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = getenv("HOME");
        base = std::string(home ? home : "") + "/.config";
    }
    return base + "/orvik/registry.reg";
}

namespace {

// The option `name` of an export's decoded text, as the registry read gives it.
int32_t option_value(const std::string& text, const char* name) {
    bool found = false;
    std::string data;
    find_value(text, name, found, data);
    if (!found || data.size() > kQueryBuffer) return 0;
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && i < data.size(); ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
    return static_cast<int32_t>(v);
}

}  // namespace

int32_t read_controller_option(const CompileContext& ctx, const char* name) {
    return option_value(decode(read_file(ctx)), name);
}

ControllerOptions read_controller_options(const CompileContext& ctx) {
    std::string text = decode(read_file(ctx));
    ControllerOptions o;
    o.ioexp = option_value(text, "IOExp");
    // "IOExp" takes precedence: "Acc4" is not consulted when it is set.
    o.acc4 = o.ioexp != 0 ? 0 : option_value(text, "Acc4");
    return o;
}

ControllerOptions controller_options(CompileContext& ctx) {
    if (!ctx.controller_options_read) {
        ControllerOptions o = read_controller_options(ctx);
        ctx.controller_acc4 = o.acc4;
        ctx.controller_ioexp = o.ioexp;
        ctx.controller_options_read = true;
    }
    return {ctx.controller_acc4, ctx.controller_ioexp};
}

bool acc4_enabled(const CompileContext& ctx) {
    return read_controller_option(ctx, "Acc4") != 0;
}
bool ioexp_enabled(const CompileContext& ctx) {
    return read_controller_option(ctx, "IOExp") != 0;
}
int32_t ioexp_count(const CompileContext& ctx) {
    return read_controller_option(ctx, "IOExp");
}

}  // namespace tavoc
