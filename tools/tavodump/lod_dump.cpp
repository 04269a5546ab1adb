#include "lod_dump.h"

#include <cstdarg>
#include <cstring>

#include "compile/record_names.h"
#include "core/context.h"
#include "core/output.h"
#include "core/version.h"

namespace tavodump {

namespace {

constexpr size_t kHeaderSize = 50;

uint16_t get_u16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1])
                                                                   << 8);
}

uint32_t get_u32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(get_u16(b, at)) | static_cast<uint32_t>(get_u16(b, at + 2)) << 16;
}

std::string printf_string(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string printf_string(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

std::string hex_bytes(const uint8_t* p, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += printf_string(i ? " %02X" : "%02X", p[i]);
    return s;
}

std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            out += printf_string("\\u%04x", c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string name_of(const LodRecord& r) {
    std::string name =
        tavoc::record_name(r.opcode, r.words.data(), static_cast<int>(r.words.size()));
    if (!name.empty()) return name;
    if (r.opcode == tavoc::kCommandOpcode)
        return r.words.empty() ? "command without code"
                               : printf_string("unknown command %u", r.words[0]);
    return "unknown";
}

}  // namespace

bool parse_lod(const std::string& bytes, LodFile& out, std::string& error) {
    out = LodFile{};
    if (bytes.size() < kHeaderSize) {
        error = printf_string("file is %zu bytes long, shorter than the %zu-byte header",
                              bytes.size(), kHeaderSize);
        return false;
    }
    // The header this compiler writes, with record count and checksum 0.
    tavoc::CompileContext ctx;
    tavoc::init_header(ctx);
    const uint8_t* expected = ctx.download_out.header;

    memcpy(out.signature, bytes.data(), sizeof out.signature);
    if (memcmp(out.signature, expected, sizeof out.signature) != 0) {
        error = "bad signature " + hex_bytes(out.signature, 8) + " (expected " +
                hex_bytes(expected, 8) + ")";
        return false;
    }
    out.record_count = get_u32(bytes, 8);
    out.checksum = get_u32(bytes, 12);
    out.version_major = get_u16(bytes, 16);
    out.version_minor = get_u16(bytes, 18);
    if (out.version_major != ctx.version_major || out.version_minor != ctx.version_minor) {
        error = printf_string("unsupported version %u.%u (expected %u.%u)", out.version_major,
                              out.version_minor, ctx.version_major, ctx.version_minor);
        return false;
    }
    for (size_t i = 20; i < kHeaderSize; ++i) {
        if (static_cast<uint8_t>(bytes[i]) != expected[i]) {
            error = printf_string("bad header fill byte at offset %zu: %02X (expected %02X)", i,
                                  static_cast<uint8_t>(bytes[i]), expected[i]);
            return false;
        }
    }

    uint32_t sum = 0;
    size_t at = kHeaderSize;
    while (at < bytes.size()) {
        LodRecord r;
        r.address = static_cast<int>(out.records.size());
        r.offset = at;
        if (bytes.size() - at < 2) {
            error = printf_string("record $%04X at offset %zu is cut off after its opcode",
                                  static_cast<unsigned>(r.address), at);
            return false;
        }
        r.opcode = static_cast<uint8_t>(bytes[at]);
        size_t count = static_cast<uint8_t>(bytes[at + 1]);
        size_t left = bytes.size() - at - 2;
        if (2 * count > left) {
            error = printf_string(
                "record $%04X at offset %zu runs past the end of the file: %zu words need %zu "
                "bytes, %zu left",
                static_cast<unsigned>(r.address), at, count, 2 * count, left);
            return false;
        }
        sum += static_cast<uint32_t>(r.opcode);
        for (size_t k = 0; k < count; ++k) {
            uint16_t w = get_u16(bytes, at + 2 + 2 * k);
            r.words.push_back(w);
            sum += w;
        }
        out.program_size += static_cast<int>(count) + 2;
        out.records.push_back(std::move(r));
        at += 2 + 2 * count;
    }

    uint32_t count = static_cast<uint32_t>(out.records.size());
    if (count == 0) {
        error = "no records: the initial record is missing";
        return false;
    }
    const LodRecord& first = out.records[0];
    if (first.opcode != tavoc::kStartOpcode || first.words.size() != 1) {
        error = printf_string(
            "the first record has opcode %d and %zu words; the initial record has opcode %d and "
            "one word",
            first.opcode, first.words.size(), tavoc::kStartOpcode);
        return false;
    }
    if (out.record_count == 0 && out.checksum == 0) {
        error = printf_string(
            "header record count and checksum are 0 for %u records: the compiler run that "
            "wrote the file did not finish",
            count);
        return false;
    }
    if (out.record_count != count) {
        error = printf_string("header record count %u does not match the %u records in the file",
                              out.record_count, count);
        return false;
    }
    if (out.checksum != sum) {
        error = printf_string("header checksum %08Xh does not match the records' checksum %08Xh",
                              out.checksum, sum);
        return false;
    }
    return true;
}

std::string format_text(const LodFile& lod) {
    std::string s;
    s += "signature  " + hex_bytes(lod.signature, 8) + "\n";
    s += printf_string("version    %u.%u\n", lod.version_major, lod.version_minor);
    s += printf_string("records    %u\n", lod.record_count);
    s += printf_string("checksum   %08Xh\n", lod.checksum);
    s += printf_string("size       %d words\n\n", lod.program_size);
    s += printf_string("%-6s %6s  %-31s %s\n", "addr", "opcode", "name", "words");
    for (const LodRecord& r : lod.records) {
        std::string line = printf_string("$%04X  %3d %02X  %-31s", static_cast<unsigned>(r.address),
                                         r.opcode, r.opcode, name_of(r).c_str());
        for (uint16_t w : r.words) line += printf_string(" %04X", w);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        s += line + "\n";
    }
    return s;
}

std::string format_json(const LodFile& lod) {
    std::string s = "{\n";
    s += "  \"signature\": " + json_string(hex_bytes(lod.signature, 8)) + ",\n";
    s += printf_string("  \"version\": {\"major\": %u, \"minor\": %u},\n", lod.version_major,
                       lod.version_minor);
    s += printf_string("  \"record_count\": %u,\n", lod.record_count);
    s += printf_string("  \"checksum\": %u,\n", lod.checksum);
    s += printf_string("  \"program_size\": %d,\n", lod.program_size);
    s += "  \"records\": [";
    for (size_t i = 0; i < lod.records.size(); ++i) {
        const LodRecord& r = lod.records[i];
        s += i ? ",\n    " : "\n    ";
        s += printf_string("{\"address\": %d, \"opcode\": %d, \"name\": ", r.address, r.opcode);
        s += json_string(name_of(r)) + ", \"words\": [";
        for (size_t k = 0; k < r.words.size(); ++k)
            s += printf_string(k ? ", \"%04X\"" : "\"%04X\"", r.words[k]);
        s += "]}";
    }
    s += lod.records.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return s;
}

int run_tavodump(int argc, const char* const* argv, FILE* out, FILE* err) {
    // The name the user called it by: "tavodump", or "tavo dump".
    std::string prog = argc > 0 && argv[0] ? argv[0] : "tavodump";
    if (size_t slash = prog.rfind('/'); slash != std::string::npos) prog.erase(0, slash + 1);
    const char* name = prog.c_str();
    bool json = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--json") {
            json = true;
        } else if (a == "--version") {
            fprintf(out, "%s %s\n", name, tavoc::version_text().c_str());
            return 0;
        } else if (a == "-h" || a == "--help") {
            fprintf(out, "usage: %s [--json] FILE.LOD\n", name);
            return 0;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            fprintf(err, "%s: unrecognized option '%s'\nusage: %s [--json] FILE.LOD\n", name,
                    a.c_str(), name);
            return 2;
        } else if (path) {
            fprintf(err, "%s: more than one file given\nusage: %s [--json] FILE.LOD\n", name, name);
            return 2;
        } else {
            path = argv[i];
        }
    }
    if (!path) {
        fprintf(err, "usage: %s [--json] FILE.LOD\n", name);
        return 2;
    }
    std::string bytes;
    FILE* f = fopen(path, "rb");
    bool ok = f != nullptr;
    if (f) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        ok = !ferror(f);
        fclose(f);
    }
    if (!ok) {
        fprintf(err, "%s: %s: cannot read the file\n", name, path);
        return 1;
    }
    LodFile lod;
    std::string error;
    if (!parse_lod(bytes, lod, error)) {
        fprintf(err, "%s: %s: %s\n", name, path, error.c_str());
        return 1;
    }
    std::string text = json ? format_json(lod) : format_text(lod);
    fputs(text.c_str(), out);
    return 0;
}

}  // namespace tavodump
