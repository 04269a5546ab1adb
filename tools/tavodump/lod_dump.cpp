/*
 * Prints a download file as text or JSON, or the difference between two such files, for the
 * command line in run_tavodump. That function parses the options, loads each file through
 * read_file and parse_lod, and hands the records to format_text, format_json or format_diff, which
 * return the whole output as one string. Each record is decoded afresh by decode whenever its
 * values are needed; text and diff share decoded_lines for them, while JSON walks the fields
 * itself. With a source given, the source is compiled in memory and its records are matched to
 * those of the file by address.
 */
#include "lod_dump.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "base/text_format.h"
#include "core/version.h"
#include "lang/decode.h"
#include "lang/statements.h"
#include "pipeline/compile.h"

namespace tavodump {

namespace {

namespace lang = tavoc::lang;

using tavoc::hex_bytes;
using tavoc::printf_string;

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

// Falls back in steps when the language tables have no name: a command record is shown with its
// first word as the code, one without words says so, and any other opcode is "unknown". The result
// is never empty.
std::string name_of(const LodRecord& r) {
    std::string name =
        lang::record_name(r.opcode, r.words.data(), static_cast<int>(r.words.size()));
    if (!name.empty()) return name;
    if (r.opcode == lang::kCommandOpcode)
        return r.words.empty() ? "command without code"
                               : printf_string("unknown command %u", r.words[0]);
    return "unknown";
}

lang::Decoded decode(const LodRecord& r) {
    return lang::decode_record(r.address, r.opcode, r.words.data(),
                               static_cast<int>(r.words.size()));
}

// Fields the name already says, or that hold nothing: the command code,
// words that are always 0, an empty variable flags word or turbo input.
bool shown(const lang::Field& f) {
    using Q = lang::Quantity;
    // This filter serves the text and diff output only; format_json lists each decoded field,
    // including those hidden here.
    switch (f.arg->quantity) {
        case Q::command:
            return false;
        case Q::zero:
        case Q::var_flags:
        case Q::turbo_input:
            return f.raw != 0;
        default:
            return true;
    }
}

// Gives "name = controller value", and a further " = user value" only where user_text has one to
// offer.
std::string field_text(const lang::Field& f, const lang::Decoded& d) {
    std::string s = std::string(f.arg->name) + " = " + lang::controller_text(f, d);
    const std::string user = lang::user_text(f);
    if (!user.empty()) s += " = " + user;
    return s;
}

// What a group stands for: "axis 2", "slave axis 3", "axes 3-4", "item 1".
std::string member_label(const lang::Decoded& d, const lang::Field& f) {
    const lang::Layout& l = *d.form->layout;
    // The order of the tests matters: a condition is labelled as a comparison whatever its repeat
    // kind says, so the switch sees only layouts without one.
    if (l.condition) return "comparison " + std::to_string(f.member);
    switch (l.repeat) {
        case lang::Repeat::axes:
        case lang::Repeat::axes8:
            // For the axis repeats, repeat_by picks the wording: 2 gives "slave axis", 0 gives
            // "bit" and other values give "axis".
            if (l.repeat_by == 2) return "slave axis " + std::to_string(f.member);
            return (l.repeat_by == 0 ? "bit " : "axis ") + std::to_string(f.member);
        case lang::Repeat::axis_pairs:
            return f.member == 1 ? "axes 1-2" : "axes 3-4";
        default:
            // Other repeats are named after the first argument of the group, or "item" when the
            // group is empty, so the second member reads like "item 2".
            return std::string(l.group.empty() ? "item" : l.group[0].name) + " " +
                   std::to_string(f.member);
    }
}

// The decoded values of a record, one line for the lead and one per group;
// a string's characters as one text.
std::vector<std::string> decoded_lines(const lang::Decoded& d) {
    // Lines come out in a fixed order: the lead values, the string, one line per group, and the
    // decoding error last. The lead and the string are complete only after the loop, so they are
    // inserted at the front afterwards, the string first and then the lead ahead of it.
    std::vector<std::string> lines;
    // Without a form there are no fields to show, so the error is the only line.
    if (!d.form) {
        lines.push_back("! " + d.error);
        return lines;
    }
    std::string lead, text;
    bool string = false;
    int group = -1;
    std::string current;
    // Ends the group line being built. It does nothing while current is empty, which covers the
    // first group and records without groups.
    auto flush = [&] {
        if (!current.empty()) lines.push_back(current);
        current.clear();
    };
    for (const lang::Field& f : d.fields) {
        if (f.arg->quantity == lang::Quantity::character) {
            string = true;
            const int c = static_cast<int>(f.raw) & 0xFF;
            // Quotes, backslashes and bytes outside printable ASCII are written in hex, so the
            // quoted text stays on one line and can be read back without doubt: a line feed
            // becomes \x0A and a quote \x22.
            text += c >= 0x20 && c < 0x7F && c != '"' && c != '\\'
                        ? std::string(1, static_cast<char>(c))
                        : printf_string("\\x%02X", c);
            continue;
        }
        if (!shown(f)) continue;
        // A negative group number marks a lead field, which stands outside the repeated groups.
        if (f.group < 0) {
            lead += (lead.empty() ? "" : ", ") + field_text(f, d);
            continue;
        }
        // Fields of one group have to follow each other, since a change of number starts a new
        // line. group starts at -1, so the first group with a shown field always gets its label; a
        // group whose fields are all hidden gets no line.
        if (f.group != group) {
            flush();
            group = f.group;
            current = member_label(d, f) + (f.meaning.empty() ? "" : " (" + f.meaning + ")") + ": ";
        } else {
            current += ", ";
        }
        current += field_text(f, d);
    }
    flush();
    if (string) lines.insert(lines.begin(), "string = \"" + text + "\"");
    if (!lead.empty()) lines.insert(lines.begin(), lead);
    // A record can have a form and still an error; the values decoded so far are then shown above
    // it.
    if (!d.error.empty()) lines.push_back("! " + d.error);
    return lines;
}

// The record's line of the record table.
std::string record_line(const LodRecord& r) {
    std::string line = printf_string("$%04X  %3d %02X  %-31s", static_cast<unsigned>(r.address),
                                     r.opcode, r.opcode, name_of(r).c_str());
    // A record without words would end in the blanks that pad the name to 31 columns, which is why
    // trailing blanks are stripped afterwards.
    for (uint16_t w : r.words) line += printf_string(" %04X", w);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// The source statements by record address.
std::map<int, const tavoc::RecordInfo*> by_address(const DumpOptions& o) {
    // The map points into the caller's vector, which must stay alive and unchanged while the map
    // is used. If two records share an address, the later one wins.
    std::map<int, const tavoc::RecordInfo*> m;
    if (o.source)
        for (const tavoc::RecordInfo& r : *o.source) m[r.address] = &r;
    return m;
}

std::string trimmed(const std::string& t) {
    const size_t a = t.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    return t.substr(a, t.find_last_not_of(" \t\r\n") - a + 1);
}

// The address is left out because callers have already matched the records by it.
bool same_words(const tavoc::RecordInfo& s, const LodRecord& r) {
    return s.opcode == r.opcode && s.words == r.words;
}

}  // namespace

bool parse_lod(const std::string& bytes, LodFile& out, std::string& error) {
    return tavoc::lod::read_lod(bytes, out, error, tavoc::lod::Check::consistent);
}

std::string format_text(const LodFile& lod, const DumpOptions& options) {
    const tavoc::lod::Header& h = lod.header;
    std::string s;
    s += "signature  " + hex_bytes(h.signature, tavoc::lod::kSignatureSize) + "\n";
    s += printf_string("version    %u.%u\n", h.version_major, h.version_minor);
    s += printf_string("records    %u\n", h.record_count);
    s += printf_string("checksum   %08Xh\n", h.checksum);
    s += printf_string("size       %d words\n\n", lod.program_size);
    s += printf_string("%-6s %6s  %-31s %s\n", "addr", "opcode", "name", "words");
    const auto source = by_address(options);
    std::string last_place;
    for (const LodRecord& r : lod.records) {
        if (auto it = source.find(r.address); it != source.end()) {
            const tavoc::RecordInfo& info = *it->second;
            const std::string place = info.file + ":" + std::to_string(info.line);
            if (info.line > 0 && place != last_place) {
                s += "\n" + place + ": " + trimmed(info.statement) + "\n";
                last_place = place;
            }
            if (!same_words(info, r)) s += "    ! the source compiles to other words here\n";
        }
        s += record_line(r) + "\n";
        for (const std::string& line : decoded_lines(decode(r)))
            s += "               " + line + "\n";
    }
    return s;
}

std::string format_json(const LodFile& lod, const DumpOptions& options) {
    const tavoc::lod::Header& h = lod.header;
    std::string s = "{\n";
    s += "  \"signature\": " + json_string(hex_bytes(h.signature, tavoc::lod::kSignatureSize)) +
         ",\n";
    s += printf_string("  \"version\": {\"major\": %u, \"minor\": %u},\n", h.version_major,
                       h.version_minor);
    s += printf_string("  \"record_count\": %u,\n", h.record_count);
    s += printf_string("  \"checksum\": %u,\n", h.checksum);
    s += printf_string("  \"program_size\": %d,\n", lod.program_size);
    s += "  \"records\": [";
    const auto source = by_address(options);
    for (size_t i = 0; i < lod.records.size(); ++i) {
        const LodRecord& r = lod.records[i];
        // The separator goes in front of each record, since JSON allows no comma after the last
        // one.
        s += i ? ",\n    " : "\n    ";
        s += printf_string("{\"address\": %d, \"opcode\": %d, \"name\": ", r.address, r.opcode);
        s += json_string(name_of(r)) + ", \"words\": [";
        for (size_t k = 0; k < r.words.size(); ++k)
            s += printf_string(k ? ", \"%04X\"" : "\"%04X\"", r.words[k]);
        s += "]";
        const lang::Decoded d = decode(r);
        // A record that could not be matched to a form has no "fields" key at all, but still has
        // its raw words and, if set, "error".
        if (d.form) {
            s += ", \"fields\": [";
            bool first = true;
            for (const lang::Field& f : d.fields) {
                s += first ? "" : ", ";
                first = false;
                s += "{\"name\": " + json_string(f.arg->name);
                if (f.group >= 0)
                    s += printf_string(", \"group\": %d, \"member\": %d", f.group, f.member);
                // f.word counts from 0 and is reported from 1, so a field in the first word has
                // "word": 1. "words" is the number of words it takes.
                s += printf_string(", \"word\": %d, \"words\": %d", f.word + 1, f.words);
                // A cfloat constant is kept as three numbers, so its "raw" is an array; when the
                // field names a variable, "raw" is a single number like that of the other
                // encodings.
                if (f.arg->encoding == lang::Encoding::cfloat && !f.variable)
                    s += ", \"raw\": [" + std::to_string(f.cf[0]) + ", " + std::to_string(f.cf[1]) +
                         ", " + std::to_string(f.cf[2]) + "]";
                else
                    s += ", \"raw\": " + std::to_string(f.raw);
                if (f.variable) s += ", \"variable\": true";
                s += ", \"value\": " + json_string(lang::controller_text(f, d));
                const std::string user = lang::user_text(f);
                if (!user.empty()) s += ", \"user\": " + json_string(user);
                s += "}";
            }
            s += "]";
        }
        if (!d.error.empty()) s += ", \"error\": " + json_string(d.error);
        if (auto it = source.find(r.address); it != source.end()) {
            const tavoc::RecordInfo& info = *it->second;
            s += ", \"source\": {\"file\": " + json_string(info.file) +
                 printf_string(", \"line\": %d, \"statement\": ", info.line) +
                 json_string(trimmed(info.statement)) +
                 (same_words(info, r) ? "" : ", \"differs\": true") + "}";
        }
        s += "}";
    }
    s += lod.records.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return s;
}

namespace {

// Addresses are ignored, so records that merely moved because others were inserted before them
// still count as equal.
bool equal(const LodRecord& a, const LodRecord& b) {
    return a.opcode == b.opcode && a.words == b.words;
}

// One line per record in a diff: address, name and the decoded values.
std::string diff_line(char sign, const LodRecord& r) {
    std::string line =
        printf_string("%c$%04X  %s", sign, static_cast<unsigned>(r.address), name_of(r).c_str());
    const std::vector<std::string> parts = decoded_lines(decode(r));
    for (size_t i = 0; i < parts.size(); ++i) line += (i ? "; " : "  ") + parts[i];
    return line + "\n";
}

}  // namespace

std::string format_diff(const LodFile& a, const LodFile& b, const std::string& a_name,
                        const std::string& b_name) {
    // Equal records at both ends are cut off first, so that the costly comparison sees only the
    // middle: n records of x and m of y.
    const std::vector<LodRecord>& x = a.records;
    const std::vector<LodRecord>& y = b.records;
    size_t pre = 0;
    while (pre < x.size() && pre < y.size() && equal(x[pre], y[pre])) ++pre;
    size_t post = 0;
    // Both bounds leave out the prefix, so no record is counted twice. For x = A and y = A A, pre
    // is 1 and post stays 0, which leaves n = 0 and m = 1: one added record.
    while (post < x.size() - pre && post < y.size() - pre &&
           equal(x[x.size() - 1 - post], y[y.size() - 1 - post]))
        ++post;
    const size_t n = x.size() - pre - post, m = y.size() - pre - post;
    // The empty text means "no difference" to run_tavodump, which then returns 0.
    if (n == 0 && m == 0) return "";

    // The pairs of equal records in the middle: a longest common
    // subsequence when it is small enough, else records side by side.
    std::vector<std::pair<size_t, size_t>> common;  // indexes into x and y
    // The table needs about n * m cells of four bytes, so the limit keeps it near 16 MB; two
    // middles of 2000 records each just fit.
    if (n * m <= 4000000) {
        // len[i][j] is the length of the longest common subsequence of the middles from i and from
        // j on. The extra row and column stay 0 and stand for an exhausted side. Filling from the
        // end lets the walk below run forwards.
        std::vector<std::vector<uint32_t>> len(n + 1, std::vector<uint32_t>(m + 1, 0));
        for (size_t i = n; i-- > 0;)
            for (size_t j = m; j-- > 0;)
                len[i][j] = equal(x[pre + i], y[pre + j]) ? len[i + 1][j + 1] + 1
                                                          : std::max(len[i + 1][j], len[i][j + 1]);
        for (size_t i = 0, j = 0; i < n && j < m;) {
            // Equal heads can be paired at once, since some longest subsequence always starts with
            // them. Otherwise the side whose skipping keeps the longer rest moves on. For A B
            // against B C, len[1][0] = 1 beats len[0][1] = 0, so A is skipped and the two Bs are
            // paired.
            if (equal(x[pre + i], y[pre + j])) {
                common.push_back({pre + i, pre + j});
                ++i, ++j;
            } else if (len[i + 1][j] >= len[i][j + 1]) {
                ++i;
            } else {
                ++j;
            }
        }
    } else {
        // In this cheaper comparison one inserted record shifts all that follow, so the result may
        // list more changes than needed, but it is still a correct difference.
        for (size_t k = 0; k < std::min(n, m); ++k)
            if (equal(x[pre + k], y[pre + k])) common.push_back({pre + k, pre + k});
    }
    // A closing pair at the start of the common tail, or at both ends when there is none. It makes
    // the loop below print the changes after the last real pair.
    common.push_back({x.size() - post, y.size() - post});

    std::string s = "--- " + a_name + "\n+++ " + b_name + "\n";
    if (a.header.record_count != b.header.record_count || a.header.checksum != b.header.checksum)
        s += printf_string(" header: %u records, checksum %08Xh -> %u records, checksum %08Xh\n",
                           a.header.record_count, a.header.checksum, b.header.record_count,
                           b.header.checksum);
    size_t i = pre, j = pre;
    for (const auto& [ci, cj] : common) {
        if (ci > i || cj > j) {
            // The numbers after $ are positions in the record lists, counted from 0 and in hex,
            // followed by the count of records. If only the record at position 16 changed, this
            // gives "@@ -$0010,1 +$0010,1 @@".
            s += printf_string("@@ -$%04zX,%zu +$%04zX,%zu @@\n", i, ci - i, j, cj - j);
            for (size_t k = i; k < ci; ++k) s += diff_line('-', x[k]);
            for (size_t k = j; k < cj; ++k) s += diff_line('+', y[k]);
        }
        // Steps over the paired record itself, which is equal on both sides and is not printed.
        i = ci + 1;
        j = cj + 1;
    }
    return s;
}

namespace {

// "-" is standard input (a download file piped in, a git textconv).
bool read_file(const char* path, std::string& bytes) {
    const bool from_stdin = strcmp(path, "-") == 0;
    FILE* f = from_stdin ? stdin : fopen(path, "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    // fread returns 0 at the end of the file as well as on an error, so only ferror tells a
    // complete file from a broken read. It has to be asked before fclose.
    const bool ok = !ferror(f);
    if (!from_stdin) fclose(f);
    return ok;
}

// Reads and parses one file and reports either failure on err itself, so callers only choose the
// exit status.
bool load(const char* name, const char* path, LodFile& lod, FILE* err) {
    std::string bytes;
    if (!read_file(path, bytes)) {
        fprintf(err, "%s: %s: cannot read the file\n", name, path);
        return false;
    }
    std::string error;
    if (!parse_lod(bytes, lod, error)) {
        fprintf(err, "%s: %s: %s\n", name, path, error.c_str());
        return false;
    }
    return true;
}

}  // namespace

// Returns 0 when the work is done, 2 for usage errors, and 1 when a file cannot be dumped or the
// source cannot be compiled. With --diff, 1 means that the records differ, as with diff, so an
// unreadable file gives 2 there.
int run_tavodump(int argc, const char* const* argv, FILE* out, FILE* err) {
    // The name the user called it by: "tavodump", or "tavo dump".
    std::string prog = argc > 0 && argv[0] ? argv[0] : "tavodump";
    if (size_t slash = prog.rfind('/'); slash != std::string::npos) prog.erase(0, slash + 1);
    const char* name = prog.c_str();
    const std::string usage = "usage: " + prog +
                              " [--json] [--source FILE.hll [--turbo]] FILE.LOD\n"
                              "       " +
                              prog + " --diff A.LOD B.LOD\n";
    bool json = false, diff = false, turbo = false;
    const char* source = nullptr;
    std::vector<const char*> paths;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--json") {
            json = true;
        } else if (a == "--version") {
            fprintf(out, "%s %s\n", name, tavoc::version_text().c_str());
            return 0;
        } else if (a == "--diff") {
            diff = true;
        } else if (a == "--turbo") {
            turbo = true;
        } else if (a == "--source" || a.rfind("--source=", 0) == 0) {
            if (a == "--source") {
                if (i + 1 >= argc) {
                    fprintf(err, "%s: option '--source' requires an argument\n%s", name,
                            usage.c_str());
                    return 2;
                }
                // The next argument is taken as the file name whatever it looks like, and the loop
                // then skips it.
                source = argv[++i];
            } else {
                // Points into argv[i] and not into a, because a is destroyed at the end of this
                // pass of the loop while source is used after it.
                source = argv[i] + strlen("--source=");
            }
        } else if (a == "-h" || a == "--help") {
            fputs(usage.c_str(), out);
            fputs(
                "\nPrints the header and every record of a download file, each record\n"
                "decoded into its statement and its values: in controller units and, where\n"
                "the language gives the scaling, in user units.\n\n"
                "options:\n"
                "  --json           the same as JSON\n"
                "  --source FILE    show each record under the statement of FILE it came\n"
                "                   from (FILE is compiled; --turbo compiles it in turbo mode)\n"
                "  --diff A B       show the records that differ between A and B\n"
                "  --version        print the version\n",
                out);
            // Help and version return at once, so arguments after them are not looked at and no
            // file is needed.
            return 0;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            // A lone "-" is let through as a path, since read_file takes it for standard input.
            fprintf(err, "%s: unrecognized option '%s'\n%s", name, a.c_str(), usage.c_str());
            return 2;
        } else {
            paths.push_back(argv[i]);
        }
    }
    if (diff) {
        if (paths.size() != 2 || json || source) {
            fprintf(err, "%s: --diff takes two files and no other option\n%s", name, usage.c_str());
            return 2;
        }
        LodFile a, b;
        if (!load(name, paths[0], a, err) || !load(name, paths[1], b, err)) return 2;
        const std::string text = format_diff(a, b, paths[0], paths[1]);
        fputs(text.c_str(), out);
        return text.empty() ? 0 : 1;
    }
    if (paths.size() != 1) {
        fprintf(err, "%s: %s\n%s", name,
                paths.empty() ? "no file given" : "more than one file given", usage.c_str());
        return 2;
    }
    LodFile lod;
    if (!load(name, paths[0], lod, err)) return 1;
    DumpOptions options;
    // Declared outside the block below because options.source points to it and the formatter reads
    // it after that block has ended.
    std::vector<tavoc::RecordInfo> records;
    if (source) {
        tavoc::CompileRequest request;
        request.source = source;
        request.turbo = turbo;
        // The compilation serves only to obtain the records: with outputs switched off, dumping a
        // file does not overwrite the one it inspects.
        request.write_outputs = false;
        request.return_outputs = false;
        request.collect_records = true;
        tavoc::CompileResult result = tavoc::compile(request);
        if (result.failed) {
            fprintf(err, "%s: %s: cannot compile the source\n", name, source);
            return 1;
        }
        records = std::move(result.records);
        options.source = &records;
    }
    std::string text = json ? format_json(lod, options) : format_text(lod, options);
    fputs(text.c_str(), out);
    return 0;
}

}  // namespace tavodump
