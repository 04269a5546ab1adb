// The language server: a reader loop that answers requests at once from the
// open documents, and a worker thread that compiles them.
//
// Every edit makes a compile due a short moment later; edits arriving in that
// moment push it back, and a compile whose documents changed while it ran is
// thrown away, so only the newest versions are ever published.
#include "lsp/server.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "checks/checks.h"
#include "core/version.h"
#include "lexer/keywords.h"
#include "lsp/documents.h"
#include "lsp/formatting.h"
#include "lsp/framing.h"
#include "lsp/reference.h"
#include "lsp/symbols.h"
#include "lsp/values.h"
#include "pipeline/compile.h"

namespace tavoc {

namespace {

using json = nlohmann::json;
using namespace lsp;
using Clock = std::chrono::steady_clock;

// JSON-RPC and protocol error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;

// Time between the last edit and its compile.
constexpr auto kDebounce = std::chrono::milliseconds(40);
// Files read from disk for definitions and references, at most.
constexpr size_t kMaxProjectFiles = 256;
constexpr size_t kMaxDiskFile = 64u << 20;

struct RequestError {
    int code;
    std::string message;
};

json to_json(Position p) {
    return {{"line", p.line}, {"character", p.character}};
}

json to_json(const Range& r) {
    return {{"start", to_json(r.start)}, {"end", to_json(r.end)}};
}

Position position_from(const json& j) {
    return {j.at("line").get<int>(), j.at("character").get<int>()};
}

Range range_from(const json& j) {
    return {position_from(j.at("start")), position_from(j.at("end"))};
}

std::string dump(const json& j) {
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A compile's view of the open documents.
struct Snapshot {
    struct File {
        std::string uri;
        std::string path;
        std::string text;
        int version = 0;
    };
    std::vector<File> files;
};

// What one compile of a root document left: diagnostics per URI and the
// programs with their addresses.
struct RootResult {
    std::map<std::string, json> diagnostics;  // uri -> array
    std::vector<ProgramSymbol> programs;
    std::set<std::string> dependencies;  // normalised paths
};

class Server {
  public:
    Server(FILE* in, FILE* out) : in_(in), writer_(out) {
        char buf[4096];
        if (getcwd(buf, sizeof buf)) cwd_ = buf;
    }

    int run() {
        worker_ = std::thread([this] { work(); });
        std::string body, problem;
        for (;;) {
            ReadStatus status = read_message(in_, body, problem);
            if (status == ReadStatus::end) break;
            if (status == ReadStatus::bad) {
                log_message(1, "tavo lsp: ignored a message: " + problem);
                continue;
            }
            json msg = json::parse(body, nullptr, false);
            if (msg.is_discarded()) {
                respond_error(nullptr, kParseError, "the message is no valid JSON");
                continue;
            }
            handle(msg);
            if (exit_) break;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        cv_.notify_all();
        worker_.join();
        return shutdown_ ? 0 : 1;
    }

  private:
    // --- messages ---------------------------------------------------------

    void send(const json& j) { writer_.write(dump(j)); }

    void respond(const json& id, json result) {
        send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
    }

    void respond_error(const json& id, int code, const std::string& message) {
        send({{"jsonrpc", "2.0"},
              {"id", id},
              {"error", {{"code", code}, {"message", latin1_to_utf8(message)}}}});
    }

    void notify(const char* method, json params) {
        send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
    }

    void log_message(int type, const std::string& text) {
        notify("window/logMessage", {{"type", type}, {"message", latin1_to_utf8(text)}});
    }

    void handle(const json& msg) {
        if (!msg.is_object() || !msg.contains("method") || !msg["method"].is_string()) {
            // Responses to requests of ours (we send none) and junk.
            if (msg.is_object() && (msg.contains("result") || msg.contains("error"))) return;
            json id = msg.is_object() && msg.contains("id") ? msg["id"] : json(nullptr);
            respond_error(id, kInvalidRequest, "not a request or notification");
            return;
        }
        const std::string method = msg["method"].get<std::string>();
        const bool request = msg.contains("id");
        json id = request ? msg["id"] : json(nullptr);
        if (request && !(id.is_number_integer() || id.is_string())) {
            respond_error(nullptr, kInvalidRequest, "invalid request id");
            return;
        }
        const json params = msg.contains("params") ? msg["params"] : json::object();
        try {
            if (request) {
                on_request(id, method, params);
            } else {
                on_notification(method, params);
            }
        } catch (const RequestError& e) {
            if (request) {
                respond_error(id, e.code, e.message);
            } else {
                log_message(2, method + ": " + e.message);
            }
        } catch (const json::exception& e) {
            if (request) {
                respond_error(id, kInvalidParams, std::string("invalid parameters: ") + e.what());
            } else {
                log_message(2, method + ": invalid parameters: " + e.what());
            }
        } catch (const std::exception& e) {
            if (request) {
                respond_error(id, kInternalError, e.what());
            } else {
                log_message(1, method + ": " + e.what());
            }
        }
    }

    void on_request(const json& id, const std::string& method, const json& params) {
        if (method == "initialize") {
            if (initialized_) throw RequestError{kInvalidRequest, "initialize was sent twice"};
            initialize(params);
            respond(id, capabilities());
            return;
        }
        if (!initialized_)
            throw RequestError{kServerNotInitialized, "the server is not initialized"};
        if (shutdown_) throw RequestError{kInvalidRequest, "the server is shutting down"};
        if (method == "shutdown") {
            shutdown_ = true;
            respond(id, nullptr);
        } else if (method == "textDocument/hover") {
            respond(id, hover(params));
        } else if (method == "textDocument/definition") {
            respond(id, definition(params));
        } else if (method == "textDocument/references") {
            respond(id, references(params));
        } else if (method == "textDocument/documentSymbol") {
            respond(id, document_symbols(params));
        } else if (method == "workspace/symbol") {
            respond(id, workspace_symbols(params));
        } else if (method == "textDocument/completion") {
            respond(id, completion(params));
        } else if (method == "textDocument/formatting" ||
                   method == "textDocument/rangeFormatting") {
            respond(id, formatting(params, method == "textDocument/rangeFormatting"));
        } else if (method == "textDocument/codeAction") {
            respond(id, code_actions(params));
        } else {
            throw RequestError{kMethodNotFound, "unknown method " + method};
        }
    }

    void on_notification(const std::string& method, const json& params) {
        if (method == "exit") {
            exit_ = true;
            return;
        }
        if (!initialized_) return;  // notifications before initialize are dropped
        if (method == "textDocument/didOpen") {
            did_open(params.at("textDocument"));
        } else if (method == "textDocument/didChange") {
            did_change(params);
        } else if (method == "textDocument/didClose") {
            did_close(params.at("textDocument").at("uri").get<std::string>());
        }
        // initialized, didSave, $/cancelRequest, $/setTrace and the rest:
        // nothing to do.
    }

    // --- lifecycle ----------------------------------------------------------

    void initialize(const json& params) {
        initialized_ = true;
        if (params.contains("rootUri") && params["rootUri"].is_string())
            root_dir_ = uri_to_path(params["rootUri"].get<std::string>());
        if (root_dir_.empty() && params.contains("rootPath") && params["rootPath"].is_string())
            root_dir_ = params["rootPath"].get<std::string>();
        if (params.contains("workspaceFolders") && params["workspaceFolders"].is_array() &&
            !params["workspaceFolders"].empty() && root_dir_.empty()) {
            const json& f = params["workspaceFolders"][0];
            if (f.contains("uri") && f["uri"].is_string())
                root_dir_ = uri_to_path(f["uri"].get<std::string>());
        }
        const json* snippets = nullptr;
        json::json_pointer ptr(
            "/capabilities/textDocument/completion/completionItem/snippetSupport");
        if (params.contains(ptr)) snippets = &params[ptr];
        snippets_ = snippets && snippets->is_boolean() && snippets->get<bool>();
    }

    json capabilities() const {
        return {{"capabilities",
                 {{"positionEncoding", "utf-16"},
                  {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
                  {"hoverProvider", true},
                  {"definitionProvider", true},
                  {"referencesProvider", true},
                  {"documentSymbolProvider", true},
                  {"workspaceSymbolProvider", true},
                  {"completionProvider", {{"resolveProvider", false}}},
                  {"documentFormattingProvider", true},
                  {"documentRangeFormattingProvider", true},
                  {"codeActionProvider", {{"codeActionKinds", json::array({"quickfix"})}}}}},
                {"serverInfo", {{"name", "tavo"}, {"version", version_text()}}}};
    }

    // --- documents --------------------------------------------------------

    void did_open(const json& td) {
        std::string uri = td.at("uri").get<std::string>();
        Document doc;
        doc.uri = uri;
        doc.path = document_path(uri);
        doc.text = utf8_to_latin1(td.at("text").get<std::string>());
        doc.version = td.contains("version") && td["version"].is_number_integer()
                          ? td["version"].get<int>()
                          : 0;
        doc.lines = LineIndex(doc.text);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            docs_[uri] = std::move(doc);
        }
        schedule();
    }

    void did_change(const json& params) {
        const json& td = params.at("textDocument");
        std::string uri = td.at("uri").get<std::string>();
        const json& changes = params.at("contentChanges");
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = docs_.find(uri);
            if (it == docs_.end()) throw RequestError{kInvalidParams, "document not open: " + uri};
            Document& doc = it->second;
            std::vector<TextChange> edits;
            edits.reserve(changes.size());
            for (const json& c : changes) {
                TextChange edit;
                edit.text = utf8_to_latin1(c.at("text").get_ref<const std::string&>());
                if (c.contains("range")) edit.range = range_from(c["range"]);
                edits.push_back(std::move(edit));
            }
            doc.apply(std::move(edits));
            if (td.contains("version") && td["version"].is_number_integer())
                doc.version = td["version"].get<int>();
        }
        schedule();
    }

    void did_close(const std::string& uri) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            docs_.erase(uri);
        }
        schedule();
    }

    const Document& document(const json& params) {
        std::string uri = params.at("textDocument").at("uri").get<std::string>();
        auto it = docs_.find(uri);
        if (it == docs_.end()) throw RequestError{kInvalidParams, "document not open: " + uri};
        return it->second;
    }

    // The files a document's names may be declared in: the open documents,
    // and the include files they reach on disk.
    struct ProjectFile {
        std::string uri;
        std::string path;
        const std::string* text;
        const Outline* outline;
    };

    std::vector<ProjectFile> project_files() {
        std::vector<ProjectFile> files;
        std::set<std::string> seen;
        for (const auto& [uri, doc] : docs_) {
            files.push_back({uri, doc.path, &doc.text, &doc.outline()});
            seen.insert(doc.path);
        }
        for (size_t k = 0; k < files.size() && files.size() < kMaxProjectFiles; ++k) {
            std::vector<IncludeInfo> includes = files[k].outline->includes;
            std::string from = files[k].path;
            for (const IncludeInfo& inc : includes) {
                std::string path = find_include(from, inc.file);
                if (path.empty() || seen.count(path)) continue;
                seen.insert(path);
                const DiskFile* f = disk_file(path);
                if (f) files.push_back({path_to_uri(path), path, &f->text, &f->outline});
                if (files.size() >= kMaxProjectFiles) break;
            }
        }
        return files;
    }

    struct DiskFile {
        std::string text;
        Outline outline;
    };

    // A file read from disk (kept for this request only); never a FIFO or a
    // device, which could block the server.
    const DiskFile* disk_file(const std::string& path) {
        FILE* f = DiskFileSystem().open(path, "rb");
        if (!f) return nullptr;
        auto file = std::make_unique<DiskFile>();
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0 && file->text.size() < kMaxDiskFile)
            file->text.append(buf, n);
        fclose(f);
        file->outline = scan_outline(file->text);
        disk_files_.push_back(std::move(file));
        return disk_files_.back().get();
    }

    bool is_open_path(const std::string& path) const {
        for (const auto& [uri, doc] : docs_)
            if (doc.path == path) return true;
        return false;
    }

    // Where the compiler finds an include name: beside the including file,
    // as written, in the workspace folder. Empty when nowhere.
    std::string find_include(const std::string& from, const std::string& name) {
        if (name.empty()) return "";
        std::vector<std::string> candidates = {join_path(parent_dir(from), name),
                                               join_path(cwd_, name)};
        if (!root_dir_.empty()) candidates.push_back(join_path(root_dir_, name));
        for (const std::string& c : candidates)
            if (is_open_path(c) || access(c.c_str(), R_OK) == 0) return c;
        return "";
    }

    std::string uri_of_path(const std::string& path) const {
        for (const auto& [uri, doc] : docs_)
            if (doc.path == path) return uri;
        return path_to_uri(path);
    }

    // --- requests -----------------------------------------------------------

    json formatting(const json& params, bool range) {
        const Document& doc = document(params);
        FormattingRequest req;
        req.path = doc.path;
        req.text = doc.text;
        for (const auto& [uri, d] : docs_) req.open_files[d.path] = d.text;
        req.workspace = root_dir_;
        Range r;
        if (range) {
            r = range_from(params.at("range"));
            req.range = &r;
        }
        return formatting_edits(req);
    }

    struct Word {
        LineToken token;
        std::string text;  // as written
    };

    // The token under (or just before) a position.
    static bool token_at(std::string_view line, int character, LineToken& out) {
        std::vector<LineToken> tokens = line_tokens(line);
        for (const LineToken& t : tokens) {
            if (character >= t.begin && character < t.end) {
                out = t;
                return true;
            }
        }
        for (const LineToken& t : tokens) {
            if (character == t.end && t.kind != LineToken::punct) {
                out = t;
                return true;
            }
        }
        return false;
    }

    // The statement keyword and argument index of the token at `index`
    // (keyword empty when it stands in no argument list).
    static void argument_context(std::string_view line, const std::vector<LineToken>& tokens,
                                 size_t index, std::string& keyword, int& argument) {
        keyword.clear();
        argument = -1;
        int depth = 0;
        int commas = 0;
        for (size_t k = index; k-- > 0;) {
            std::string_view t = line.substr(static_cast<size_t>(tokens[k].begin),
                                             static_cast<size_t>(tokens[k].end - tokens[k].begin));
            if (t == ")") {
                ++depth;
            } else if (t == "(") {
                if (depth == 0) {
                    if (k > 0 && tokens[k - 1].kind == LineToken::word) {
                        const LineToken& w = tokens[k - 1];
                        keyword = lower(line.substr(static_cast<size_t>(w.begin),
                                                    static_cast<size_t>(w.end - w.begin)));
                        argument = commas;
                    }
                    return;
                }
                --depth;
            } else if (t == "," && depth == 0) {
                ++commas;
            }
        }
    }

    const ProgramSymbol* program_symbol(const std::string& name) const {
        for (const auto& [uri, result] : results_)
            for (const ProgramSymbol& p : result.programs)
                if (p.name == name) return &p;
        return nullptr;
    }

    json hover(const json& params) {
        std::lock_guard<std::mutex> lock(mutex_);
        const Document& doc = document(params);
        Position pos = position_from(params.at("position"));
        std::string_view line = doc.line(pos.line);
        std::vector<LineToken> tokens = line_tokens(line);
        size_t index = tokens.size();
        LineToken t;
        if (!token_at(line, pos.character, t)) return nullptr;
        for (size_t k = 0; k < tokens.size(); ++k)
            if (tokens[k].begin == t.begin) index = k;
        std::string written(
            line.substr(static_cast<size_t>(t.begin), static_cast<size_t>(t.end - t.begin)));
        std::string text;
        if (t.kind == LineToken::number) {
            std::string keyword;
            int argument = -1;
            argument_context(line, tokens, index, keyword, argument);
            text = describe_number(keyword, argument, written);
        } else if (t.kind == LineToken::word) {
            std::string word = lower(written);
            if (const KeywordDoc* d = keyword_doc(word)) {
                text = "```tavo\n" + d->syntax + "\n```\n\n" + d->description;
                if (!d->section.empty()) text += "\n\n*Reference: " + d->section + "*";
            } else if (is_keyword(word)) {
                text = "`" + word + "` (keyword)";
            } else {
                text = name_hover(word);
            }
        }
        if (text.empty()) return nullptr;
        return {{"contents", {{"kind", "markdown"}, {"value", latin1_to_utf8_keep(text)}}},
                {"range", to_json(Range{{pos.line, t.begin}, {pos.line, t.end}})}};
    }

    // Hover texts mix the reference's UTF-8 with source bytes; source bytes
    // above 127 that are no UTF-8 are taken as Latin-1.
    static std::string latin1_to_utf8_keep(const std::string& s) {
        return latin1_to_utf8(utf8_to_latin1(s));
    }

    std::string name_hover(const std::string& word) {
        for (const ProjectFile& f : project_files()) {
            for (const ProgramInfo& p : f.outline->programs) {
                if (p.name != word) continue;
                std::string kind = p.plc          ? "PLC program"
                                   : p.subroutine ? "subroutine"
                                                  : "motion program";
                std::string text = "**" + p.written + "**: " + kind;
                if (const ProgramSymbol* s = program_symbol(word)) {
                    text += ", address " + std::to_string(s->address);
                } else {
                    text += " (address known after a successful compile)";
                }
                return text;
            }
            for (const DefineInfo& d : f.outline->defines)
                if (d.name == word)
                    return "```tavo\n#define " + d.name + " " + d.replacement + "\n```";
        }
        return "";
    }

    json location(const std::string& uri, const Range& r) {
        return {{"uri", uri}, {"range", to_json(r)}};
    }

    json definition(const json& params) {
        std::lock_guard<std::mutex> lock(mutex_);
        disk_files_.clear();
        const Document& doc = document(params);
        Position pos = position_from(params.at("position"));
        for (const IncludeInfo& inc : doc.outline().includes) {
            if (inc.line != pos.line) continue;
            std::string path = find_include(doc.path, inc.file);
            if (path.empty()) return json::array();
            return json::array({location(uri_of_path(path), Range{})});
        }
        std::string_view line = doc.line(pos.line);
        LineToken t;
        if (!token_at(line, pos.character, t) || t.kind != LineToken::word) return json::array();
        std::string word =
            lower(line.substr(static_cast<size_t>(t.begin), static_cast<size_t>(t.end - t.begin)));
        json out = json::array();
        for (const ProjectFile& f : project_files()) {
            for (const ProgramInfo& p : f.outline->programs)
                if (p.name == word) out.push_back(location(f.uri, p.label));
            for (const DefineInfo& d : f.outline->defines)
                if (d.name == word) out.push_back(location(f.uri, d.range));
        }
        return out;
    }

    json references(const json& params) {
        std::lock_guard<std::mutex> lock(mutex_);
        disk_files_.clear();
        const Document& doc = document(params);
        Position pos = position_from(params.at("position"));
        bool declaration = true;
        if (params.contains("context") && params["context"].contains("includeDeclaration"))
            declaration = params["context"]["includeDeclaration"].get<bool>();
        std::string_view line = doc.line(pos.line);
        LineToken t;
        if (!token_at(line, pos.character, t) || t.kind != LineToken::word) return json::array();
        std::string word =
            lower(line.substr(static_cast<size_t>(t.begin), static_cast<size_t>(t.end - t.begin)));
        if (is_keyword(word) && word != "plc_program") return json::array();
        json out = json::array();
        for (const ProjectFile& f : project_files()) {
            std::vector<Range> declared;
            for (const ProgramInfo& p : f.outline->programs)
                if (p.name == word) declared.push_back(p.label);
            for (const DefineInfo& d : f.outline->defines)
                if (d.name == word) declared.push_back(d.range);
            for (const Range& r : word_occurrences(*f.text, word)) {
                bool is_declaration = false;
                for (const Range& d : declared) is_declaration = is_declaration || d == r;
                if (is_declaration && !declaration) continue;
                out.push_back(location(f.uri, r));
            }
        }
        return out;
    }

    static int symbol_kind(const ProgramInfo& p) {
        if (p.plc) return 2;           // Module
        return p.subroutine ? 6 : 12;  // Method : Function
    }

    static std::string symbol_detail(const ProgramInfo& p) {
        return p.plc ? "PLC program" : p.subroutine ? "subroutine" : "motion program";
    }

    json document_symbols(const json& params) {
        std::lock_guard<std::mutex> lock(mutex_);
        const Document& doc = document(params);
        json out = json::array();
        for (const ProgramInfo& p : doc.outline().programs) {
            json label = {{"name", latin1_to_utf8(p.written + ":")},
                          {"detail", "label"},
                          {"kind", 20},  // Key
                          {"range", to_json(p.label)},
                          {"selectionRange", to_json(p.label)}};
            out.push_back({{"name", latin1_to_utf8(p.written)},
                           {"detail", symbol_detail(p)},
                           {"kind", symbol_kind(p)},
                           {"range", to_json(p.extent)},
                           {"selectionRange", to_json(p.label)},
                           {"children", json::array({label})}});
        }
        for (const DefineInfo& d : doc.outline().defines) {
            out.push_back({{"name", latin1_to_utf8(d.name)},
                           {"detail", latin1_to_utf8(d.replacement)},
                           {"kind", 14},  // Constant
                           {"range", to_json(d.range)},
                           {"selectionRange", to_json(d.range)}});
        }
        return out;
    }

    json workspace_symbols(const json& params) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string query = params.contains("query")
                                ? lower(utf8_to_latin1(params["query"].get<std::string>()))
                                : "";
        json out = json::array();
        for (const auto& [uri, doc] : docs_) {
            for (const ProgramInfo& p : doc.outline().programs) {
                if (p.name.find(query) == std::string::npos) continue;
                out.push_back({{"name", latin1_to_utf8(p.written)},
                               {"kind", symbol_kind(p)},
                               {"containerName", symbol_detail(p)},
                               {"location", location(uri, p.extent)}});
            }
            for (const DefineInfo& d : doc.outline().defines) {
                if (d.name.find(query) == std::string::npos) continue;
                out.push_back({{"name", latin1_to_utf8(d.name)},
                               {"kind", 14},
                               {"containerName", "#define"},
                               {"location", location(uri, d.range)}});
            }
        }
        return out;
    }

    json completion(const json& params) {
        std::lock_guard<std::mutex> lock(mutex_);
        disk_files_.clear();
        document(params);  // the document must be open
        json items = json::array();
        std::set<std::string> names;
        for (const KeywordEntry& e : all_keywords()) {
            std::string name = e.name;
            if (!names.insert(name).second) continue;
            json item = {{"label", name}, {"kind", 14}};  // Keyword
            if (const KeywordDoc* d = keyword_doc(name)) {
                item["detail"] = d->syntax;
                item["documentation"] = {{"kind", "markdown"}, {"value", d->description}};
                std::vector<std::string> params_list = syntax_parameters(d->syntax);
                bool call = d->syntax.size() > name.size() && d->syntax[name.size()] == '(';
                if (call) {
                    item["kind"] = 3;  // Function
                    if (snippets_) {
                        std::string snippet = name + "(";
                        for (size_t k = 0; k < params_list.size(); ++k) {
                            if (k) snippet += ", ";
                            std::string p;
                            for (char c : params_list[k])
                                if (c != '$' && c != '}' && c != '\\') p.push_back(c);
                            snippet += "${" + std::to_string(k + 1) + ":" + p + "}";
                        }
                        snippet += ")$0";
                        item["insertText"] = snippet;
                        item["insertTextFormat"] = 2;
                    } else {
                        item["insertText"] = name;
                    }
                }
            }
            items.push_back(std::move(item));
        }
        for (const ProjectFile& f : project_files()) {
            for (const ProgramInfo& p : f.outline->programs) {
                if (p.plc || !names.insert(p.name).second) continue;
                items.push_back({{"label", latin1_to_utf8(p.name)},
                                 {"kind", 18},  // Reference
                                 {"detail", symbol_detail(p)}});
            }
            for (const DefineInfo& d : f.outline->defines) {
                if (!names.insert(d.name).second) continue;
                items.push_back(
                    {{"label", latin1_to_utf8(d.name)},
                     {"kind", 21},  // Constant
                     {"detail", latin1_to_utf8("#define " + d.name + " " + d.replacement)}});
            }
        }
        return {{"isIncomplete", false}, {"items", items}};
    }

    // --- compiles -----------------------------------------------------------

    void schedule() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++generation_;
            due_ = Clock::now() + kDebounce;
            pending_ = true;
        }
        cv_.notify_all();
    }

    void work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            cv_.wait(lock, [this] { return stopping_ || pending_; });
            if (stopping_) return;
            while (!stopping_ && Clock::now() < due_) cv_.wait_until(lock, due_);
            if (stopping_) return;
            pending_ = false;
            const uint64_t generation = generation_;
            Snapshot snap;
            for (const auto& [uri, doc] : docs_)
                snap.files.push_back({uri, doc.path, doc.text, doc.version});
            std::map<std::string, std::set<std::string>> known_dependencies;
            for (const auto& [uri, r] : results_) known_dependencies[uri] = r.dependencies;
            lock.unlock();

            std::map<std::string, RootResult> results;
            bool superseded = false;
            for (const Snapshot::File& f : snap.files) {
                if (!is_root(snap, f, known_dependencies)) continue;
                results[f.uri] = compile_root(snap, f);
                if (generation_changed(generation)) {
                    superseded = true;
                    break;
                }
            }

            lock.lock();
            if (superseded || generation != generation_) continue;  // a newer edit follows
            std::vector<json> messages = publish(snap, std::move(results));
            lock.unlock();
            for (const json& m : messages) send(m);
            lock.lock();
        }
    }

    bool generation_changed(uint64_t generation) {
        std::lock_guard<std::mutex> lock(mutex_);
        return generation != generation_ || stopping_;
    }

    // A document is compiled on its own unless another open document
    // includes it (as the last compile read, or as its #include lines say).
    bool is_root(const Snapshot& snap, const Snapshot::File& f,
                 const std::map<std::string, std::set<std::string>>& known) {
        for (const Snapshot::File& other : snap.files) {
            if (other.uri == f.uri) continue;
            auto it = known.find(other.uri);
            if (it != known.end() && it->second.count(f.path)) return false;
            for (const IncludeInfo& inc : scan_outline(other.text).includes) {
                std::string dir = parent_dir(other.path);
                if (join_path(dir, inc.file) == f.path) return false;
                if (!root_dir_.empty() && join_path(root_dir_, inc.file) == f.path) return false;
            }
        }
        return true;
    }

    RootResult compile_root(const Snapshot& snap, const Snapshot::File& root) {
        auto files = std::make_shared<OverlayFileSystem>(std::make_shared<DiskFileSystem>());
        for (const Snapshot::File& f : snap.files) files->memory().add(f.path, f.text);
        CompileRequest req;
        req.source = root.path;
        req.files = files;
        req.write_outputs = false;
        std::string base = root_dir_.empty() ? parent_dir(root.path) : root_dir_;
        req.macro_library = join_path(base, "hll/system.lib");
        if (!root_dir_.empty()) req.include_dirs.push_back(root_dir_);
        const checks::Settings settings;
        req.checks = &settings;
        CompileResult res = compile(req);

        RootResult out;
        out.programs = res.programs;
        for (const std::string& d : res.dependencies) out.dependencies.insert(absolute(d));
        out.diagnostics[root.uri] = json::array();
        for (const Diagnostic& d : res.diagnostics) {
            std::string path = d.file.empty() ? root.path : absolute(d.file);
            std::string uri = uri_in(snap, path);
            json& list = out.diagnostics[uri];
            if (!list.is_array()) list = json::array();
            list.push_back(to_lsp(
                d, uri, [&](const std::string& file) { return uri_in(snap, absolute(file)); }));
        }
        for (const checks::Finding& f : res.findings) {
            std::string uri = uri_in(snap, f.file.empty() ? root.path : absolute(f.file));
            json& list = out.diagnostics[uri];
            if (!list.is_array()) list = json::array();
            list.push_back(finding_to_lsp(f, uri, rule_pages_));
        }
        return out;
    }

    // A finding of the checks: the rule as its code with a link to its
    // page, unreachable and unused code tagged Unnecessary, and the
    // suppression comment as the data of its quick fix.
    static json finding_to_lsp(const checks::Finding& f, const std::string& uri,
                               const std::string& docs) {
        const bool one_line = f.end_line <= f.line;
        Location here{f.file, f.line, f.column, one_line ? f.end_column : 0, f.source_line};
        Range r = range_of(here);
        if (!one_line) r.end = {f.end_line - 1, f.end_column > 0 ? f.end_column - 1 : 0};
        json range = to_json(r);
        const int severity = f.level == checks::Level::error     ? 1
                             : f.level == checks::Level::warning ? 2
                                                                 : 3;
        const char* rule = checks::rule_info(f.rule).name;
        json j = {{"range", range},
                  {"severity", severity},
                  {"source", "tavo"},
                  {"code", rule},
                  {"codeDescription", {{"href", checks::rule_doc_url(f.rule, docs)}}},
                  {"message", latin1_to_utf8(f.message)}};
        if (f.unnecessary) j["tags"] = json::array({1});  // DiagnosticTag.Unnecessary
        if (!f.notes.empty()) {
            json related = json::array();
            for (const std::string& n : f.notes)
                related.push_back({{"location", {{"uri", uri}, {"range", range}}},
                                   {"message", latin1_to_utf8(n)}});
            j["relatedInformation"] = related;
        }
        if (!f.fix.text.empty() && f.fix.line > 0 && f.fix.column > 0)
            j["data"] = {{"fix",
                          {{"title", latin1_to_utf8(f.fix.title)},
                           {"line", f.fix.line - 1},
                           {"character", f.fix.column - 1},
                           {"text", latin1_to_utf8(f.fix.text)}}}};
        return j;
    }

    // The quick fixes of the diagnostics the client names: each finding's
    // suppression comment, inserted where its data says. The data comes
    // back from the client, so every field is checked before it is used.
    static json code_actions(const json& params) {
        json out = json::array();
        if (!params.is_object() || !params.contains("textDocument") ||
            !params["textDocument"].is_object() || !params["textDocument"].contains("uri") ||
            !params["textDocument"]["uri"].is_string() || !params.contains("context") ||
            !params["context"].is_object() || !params["context"].contains("diagnostics") ||
            !params["context"]["diagnostics"].is_array())
            return out;
        const std::string uri = params["textDocument"]["uri"].get<std::string>();
        for (const json& d : params["context"]["diagnostics"]) {
            if (!d.is_object() || !d.contains("data") || !d["data"].is_object() ||
                !d["data"].contains("fix"))
                continue;
            const json& fix = d["data"]["fix"];
            if (!fix.is_object() || !fix.contains("line") || !fix["line"].is_number_integer() ||
                !fix.contains("character") || !fix["character"].is_number_integer() ||
                !fix.contains("text") || !fix["text"].is_string() || !fix.contains("title") ||
                !fix["title"].is_string())
                continue;
            const int line = fix["line"].get<int>(), character = fix["character"].get<int>();
            if (line < 0 || character < 0) continue;
            const json at = {{"line", line}, {"character", character}};
            json edit = {{"range", {{"start", at}, {"end", at}}}, {"newText", fix["text"]}};
            out.push_back({{"title", fix["title"]},
                           {"kind", "quickfix"},
                           {"diagnostics", json::array({d})},
                           {"edit", {{"changes", {{uri, json::array({edit})}}}}}});
        }
        return out;
    }

    std::string absolute(const std::string& name) const {
        if (!name.empty() && name[0] == '/') return normalize_path(name);
        return join_path(cwd_, name);
    }

    static std::string uri_in(const Snapshot& snap, const std::string& path) {
        for (const Snapshot::File& f : snap.files)
            if (f.path == path) return f.uri;
        return path_to_uri(path);
    }

    // A place of the user's files as an LSP range (columns are byte
    // offsets there; a place without an extent covers its token).
    static Range range_of(const Location& at) {
        int line = at.line > 0 ? at.line - 1 : 0;
        int start = at.column > 0 ? at.column - 1 : 0;
        int end = at.end_column > at.column ? at.end_column - 1 : start;
        if (end == start) {
            // No extent known: the token that starts there, or one character.
            std::string_view s = at.source_line;
            LineToken t;
            if (token_at(s, start, t) && t.begin == start) {
                end = t.end;
            } else {
                end = start + 1;
            }
            if (at.line <= 0) end = start;
        }
        return Range{{line, start}, {line, end}};
    }

    // `uri_of` gives the URI of a file a note names.
    template <class UriOf>
    static json to_lsp(const Diagnostic& d, const std::string& uri, const UriOf& uri_of) {
        Location here{d.file, d.line, d.column, d.end_column, d.source_line};
        json range = to_json(range_of(here));
        int severity = d.severity == Severity::warning ? 2 : d.severity == Severity::note ? 3 : 1;
        json j = {{"range", range},
                  {"severity", severity},
                  {"source", "tavo"},
                  {"message", latin1_to_utf8(d.text)}};
        if (d.number >= 0) j["code"] = d.number;
        if (!d.notes.empty()) {
            json related = json::array();
            for (const Note& n : d.notes) {
                json location = n.where.file.empty() ? json{{"uri", uri}, {"range", range}}
                                                     : json{{"uri", uri_of(n.where.file)},
                                                            {"range", to_json(range_of(n.where))}};
                related.push_back({{"location", location}, {"message", latin1_to_utf8(n.text)}});
            }
            j["relatedInformation"] = related;
        }
        return j;
    }

    // Takes the results of a round, returns the publishDiagnostics messages:
    // for every URI the diagnostics of all roots together, sent when they
    // changed or their document has a version not yet published.
    std::vector<json> publish(const Snapshot& snap, std::map<std::string, RootResult> results) {
        results_ = std::move(results);
        std::map<std::string, json> merged;
        for (const auto& [uri, list] : published_) merged[uri] = json::array();
        for (const auto& [root, r] : results_) {
            for (const auto& [uri, list] : r.diagnostics) {
                json& m = merged[uri];
                if (!m.is_array()) m = json::array();
                for (const json& d : list) m.push_back(d);
            }
        }
        std::vector<json> messages;
        for (auto& [uri, list] : merged) {
            int version = -1;
            for (const Snapshot::File& f : snap.files)
                if (f.uri == uri) version = f.version;
            auto old = published_.find(uri);
            auto old_version = published_versions_.find(uri);
            bool changed = old == published_.end() || old->second != list ||
                           (version >= 0 && (old_version == published_versions_.end() ||
                                             old_version->second != version));
            if (!changed) continue;
            json params = {{"uri", uri}, {"diagnostics", list}};
            if (version >= 0) params["version"] = version;
            messages.push_back({{"jsonrpc", "2.0"},
                                {"method", "textDocument/publishDiagnostics"},
                                {"params", params}});
            published_versions_[uri] = version;
        }
        // URIs left with nothing to say stay known as empty, so that a new
        // version of their document still gets its (empty) answer.
        published_ = std::move(merged);
        return messages;
    }

    FILE* in_;
    MessageWriter writer_;
    std::string cwd_;
    std::string root_dir_;
    const std::string rule_pages_ = checks::doc_file();  // linked from the findings
    bool initialized_ = false;
    bool shutdown_ = false;
    bool exit_ = false;
    bool snippets_ = false;

    std::mutex mutex_;  // guards everything below
    std::condition_variable cv_;
    std::map<std::string, Document> docs_;
    std::vector<std::unique_ptr<DiskFile>> disk_files_;
    uint64_t generation_ = 0;
    Clock::time_point due_;
    bool pending_ = false;
    bool stopping_ = false;
    std::map<std::string, RootResult> results_;
    std::map<std::string, json> published_;
    std::map<std::string, int> published_versions_;
    std::thread worker_;
};

}  // namespace

int run_language_server(FILE* in, FILE* out) {
    // A client that goes away must not end the process with SIGPIPE; the
    // failed write is noticed instead.
    signal(SIGPIPE, SIG_IGN);
    Server server(in, out);
    return server.run();
}

}  // namespace tavoc
