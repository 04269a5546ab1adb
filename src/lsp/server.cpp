// The language server: a reader loop that answers requests at once from
// what the workspace knows, and a scheduler thread that compiles the open
// documents' programs as tavo build would and publishes their diagnostics.
#include "lsp/server.h"

#include <csignal>
#include <functional>
#include <mutex>

#include "base/paths.h"
#include "core/version.h"
#include "lsp/compile_rounds.h"
#include "lsp/diagnostics.h"
#include "lsp/features.h"
#include "lsp/formatting.h"
#include "lsp/framing.h"
#include "lsp/protocol.h"
#include "lsp/scheduler.h"
#include "lsp/workspace.h"

namespace tavoc {

namespace {

using namespace lsp;

// Time between the last change and its compile.
constexpr auto kDebounce = std::chrono::milliseconds(25);

bool is_source_path(const std::string& path) {
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string ext = lower(path.substr(dot + 1));
    return ext == "hll" || ext == "inc";
}

class Server {
  public:
    Server(FILE* in, FILE* out, const BuildSettings& settings)
        : in_(in),
          writer_(out),
          ws_(settings),
          scheduler_(kDebounce, [this](const std::atomic<bool>& cancel) { return round(cancel); }) {
    }

    int run() {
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
        scheduler_.stop();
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
              {"error", {{"code", code}, {"message", mixed_text(message)}}}});
    }

    void notify(const char* method, json params) {
        send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
    }

    void log_message(int type, const std::string& text) {
        notify("window/logMessage", {{"type", type}, {"message", mixed_text(text)}});
    }

    void handle(const json& msg) {
        if (!msg.is_object() || !msg.contains("method") || !msg["method"].is_string()) {
            // Responses to requests of ours (the registration) and junk.
            if (msg.is_object() && (msg.contains("result") || msg.contains("error"))) return;
            // The id is echoed if there is one, so that the client can match the error to what it
            // sent; otherwise the answer carries a null id, as JSON-RPC prescribes.
            json id = msg.is_object() && msg.contains("id") ? msg["id"] : json(nullptr);
            respond_error(id, kInvalidRequest, "not a request or notification");
            return;
        }
        const std::string method = msg["method"].get<std::string>();
        // The presence of an id alone separates a request, which must be answered, from a
        // notification, which must not be. An explicit null id therefore counts as a request and
        // is refused just below.
        const bool request = msg.contains("id");
        json id = request ? msg["id"] : json(nullptr);
        if (request && !(id.is_number_integer() || id.is_string())) {
            respond_error(nullptr, kInvalidRequest, "invalid request id");
            return;
        }
        // Absent params become an empty object, so a handler that needs a member fails in at() and
        // yields kInvalidParams, while one with only optional members still works.
        const json params = msg.contains("params") ? msg["params"] : json::object();
        // The order of the handlers matters: json::exception derives from std::exception, so it
        // has to be caught first or bad parameters would be reported as an internal error. Since
        // the exceptions end here, one failing message does not stop the loop in run().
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

    using Feature = std::function<json(const json&)>;

    std::map<std::string, Feature> feature_table() {
        return {
            {"textDocument/hover", [this](const json& p) { return hover(ws_, p); }},
            {"textDocument/definition", [this](const json& p) { return definition(ws_, p); }},
            {"textDocument/references", [this](const json& p) { return references(ws_, p); }},
            {"textDocument/documentHighlight",
             [this](const json& p) { return document_highlight(ws_, p); }},
            {"textDocument/documentSymbol",
             [this](const json& p) { return document_symbols(ws_, p); }},
            {"workspace/symbol", [this](const json& p) { return workspace_symbols(ws_, p); }},
            {"textDocument/completion",
             [this](const json& p) { return completion(ws_, p, client_); }},
            {"textDocument/prepareRename",
             [this](const json& p) { return prepare_rename(ws_, p); }},
            {"textDocument/rename", [this](const json& p) { return rename(ws_, p); }},
            {"textDocument/codeAction", [this](const json& p) { return code_actions(ws_, p); }},
            {"textDocument/formatting",
             [this](const json& p) { return formatting(ws_, p, false); }},
            {"textDocument/rangeFormatting",
             [this](const json& p) { return formatting(ws_, p, true); }},
            {"textDocument/signatureHelp",
             [this](const json& p) { return signature_help(ws_, p); }},
            {"textDocument/inlayHint",
             [this](const json& p) { return inlay_hints(ws_, p, client_); }},
            {"textDocument/semanticTokens/full",
             [this](const json& p) { return semantic_tokens(ws_, p); }},
            {"textDocument/semanticTokens/range",
             [this](const json& p) { return semantic_tokens(ws_, p); }},
            {"textDocument/foldingRange", [this](const json& p) { return folding_ranges(ws_, p); }},
        };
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
            return;
        }
        auto it = features_.find(method);
        if (it == features_.end()) throw RequestError{kMethodNotFound, "unknown method " + method};
        json result;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            result = it->second(params);
        }
        respond(id, std::move(result));
    }

    void on_notification(const std::string& method, const json& params) {
        if (method == "exit") {
            exit_ = true;
            return;
        }
        if (!initialized_) return;  // notifications before initialize are dropped
        if (method == "initialized") {
            register_watchers();
        } else if (method == "textDocument/didOpen") {
            did_open(params.at("textDocument"));
        } else if (method == "textDocument/didChange") {
            did_change(params);
        } else if (method == "textDocument/didClose") {
            did_close(document_uri(params));
        } else if (method == "textDocument/didSave") {
            did_save(document_uri(params));
        } else if (method == "workspace/didChangeWatchedFiles") {
            watched_files_changed(params.at("changes"));
        } else if (method == "workspace/didChangeConfiguration") {
            changed_everything();
        }
        // $/cancelRequest, $/setTrace and the rest: nothing to do.
    }

    // --- lifecycle ----------------------------------------------------------

    void initialize(const json& params) {
        initialized_ = true;
        std::string root;
        if (params.contains("rootUri") && params["rootUri"].is_string())
            root = uri_to_path(params["rootUri"].get<std::string>());
        if (root.empty() && params.contains("rootPath") && params["rootPath"].is_string())
            root = params["rootPath"].get<std::string>();
        if (params.contains("workspaceFolders") && params["workspaceFolders"].is_array() &&
            !params["workspaceFolders"].empty() && root.empty()) {
            const json& f = params["workspaceFolders"][0];
            if (f.contains("uri") && f["uri"].is_string())
                root = uri_to_path(f["uri"].get<std::string>());
        }
        if (!root.empty()) root = absolute_path(root);
        auto flag = [&](const char* pointer) {
            json::json_pointer ptr(pointer);
            return params.contains(ptr) && params[ptr].is_boolean() && params[ptr].get<bool>();
        };
        client_.snippets =
            flag("/capabilities/textDocument/completion/completionItem/snippetSupport");
        client_.value_hints = flag("/initializationOptions/inlayHints/controllerValues");
        watch_dynamic_ = flag("/capabilities/workspace/didChangeWatchedFiles/dynamicRegistration");
        std::lock_guard<std::mutex> lock(mutex_);
        ws_.set_root(root);
    }

    json capabilities() const {
        return {{"capabilities",
                 {{"positionEncoding", "utf-16"},
                  {"textDocumentSync",
                   {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
                  {"hoverProvider", true},
                  {"definitionProvider", true},
                  {"referencesProvider", true},
                  {"documentHighlightProvider", true},
                  {"documentSymbolProvider", true},
                  {"workspaceSymbolProvider", true},
                  {"completionProvider",
                   {{"resolveProvider", false}, {"triggerCharacters", {"(", ","}}}},
                  {"signatureHelpProvider",
                   {{"triggerCharacters", {"(", ","}}, {"retriggerCharacters", {","}}}},
                  {"renameProvider", {{"prepareProvider", true}}},
                  {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
                  {"documentFormattingProvider", true},
                  {"documentRangeFormattingProvider", true},
                  {"inlayHintProvider", true},
                  {"semanticTokensProvider",
                   {{"legend", semantic_tokens_legend()}, {"full", true}, {"range", true}}},
                  {"foldingRangeProvider", true}}},
                {"serverInfo", {{"name", "tavo"}, {"version", version_text()}}}};
    }

    // The files whose change on disk matters: sources, include files,
    // macro libraries, options files (registry exports) and project files.
    void register_watchers() {
        if (!watch_dynamic_) return;
        json watchers = json::array();
        for (const char* glob :
             {"**/*.{hll,HLL,inc,INC}", "**/*.{lib,LIB}", "**/*.{reg,REG}", "**/tavo.toml"})
            watchers.push_back({{"globPattern", glob}});
        send({{"jsonrpc", "2.0"},
              {"id", "tavo-watch"},
              {"method", "client/registerCapability"},
              {"params",
               {{"registrations",
                 {{{"id", "tavo-watched-files"},
                   {"method", "workspace/didChangeWatchedFiles"},
                   {"registerOptions", {{"watchers", watchers}}}}}}}}});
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
        std::string path = doc.path;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ws_.documents()[uri] = std::move(doc);
            changed_.insert(path);
        }
        scheduler_.changed();
    }

    void did_change(const json& params) {
        const json& td = params.at("textDocument");
        std::string uri = td.at("uri").get<std::string>();
        const json& changes = params.at("contentChanges");
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = ws_.documents().find(uri);
            if (it == ws_.documents().end())
                throw RequestError{kInvalidParams, "document not open: " + uri};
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
            changed_.insert(doc.path);
            if (lower(doc.path).size() >= 9 &&
                doc.path.compare(doc.path.size() - 9, 9, "tavo.toml") == 0)
                everything_ = true;
        }
        scheduler_.changed();
    }

    void did_close(const std::string& uri) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = ws_.documents().find(uri);
            if (it != ws_.documents().end()) {
                changed_.insert(it->second.path);
                ws_.documents().erase(it);
            }
        }
        scheduler_.changed();
    }

    void did_save(const std::string& uri) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const Document* d = ws_.find(uri);
            if (d) {
                changed_.insert(d->path);
                ws_.disk().forget(d->path);
                ws_.index().invalidate();
            }
        }
        scheduler_.changed();
    }

    // A file changed on disk: every open program that reads it is checked
    // again; a project, options or library file may change every program.
    void watched_files_changed(const json& changes) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const json& c : changes) {
                std::string path = uri_to_path(c.at("uri").get<std::string>());
                if (path.empty()) continue;
                ws_.disk().forget(path);
                if (is_source_path(path)) {
                    ws_.index().invalidate();
                    changed_.insert(path);
                } else {
                    everything_ = true;
                }
            }
        }
        scheduler_.changed();
    }

    void changed_everything() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            everything_ = true;
        }
        scheduler_.changed();
    }

    // --- compiles -----------------------------------------------------------

    // One round on the scheduler's thread: a snapshot of the open documents,
    // the compiles, and the diagnostics published unless a newer change
    // cancelled the round.
    bool round(const std::atomic<bool>& cancel) {
        RoundInput in;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const auto& [uri, doc] : ws_.documents())
                in.files.push_back({uri, doc.path, doc.text, doc.version});
            in.build = ws_.build_ptr();
            in.changed = std::move(changed_);
            changed_.clear();
            in.everything = everything_ || first_round_;
            everything_ = false;
            in.previous = ws_.results();
        }
        RoundOutput out = run_round(in, ws_.disk(), ws_.index(), cancel);
        std::vector<json> messages;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (out.cancelled || cancel.load()) {
                // What changed is still to be compiled.
                changed_.insert(in.changed.begin(), in.changed.end());
                everything_ = everything_ || in.everything;
                return false;
            }
            first_round_ = false;
            ws_.results() = std::move(out.results);
            std::vector<const std::map<std::string, json>*> lists;
            for (const auto& [root, r] : ws_.results()) lists.push_back(&r->diagnostics);
            std::map<std::string, int> versions;
            for (const RoundInput::File& f : in.files) versions[f.uri] = f.version;
            messages = publisher_.publish(lists, versions);
        }
        for (const json& m : messages) send(m);
        return true;
    }

    FILE* in_;
    MessageWriter writer_;
    bool initialized_ = false;
    bool shutdown_ = false;
    bool exit_ = false;
    bool watch_dynamic_ = false;
    ClientOptions client_;

    std::mutex mutex_;  // guards the workspace and what follows
    Workspace ws_;
    std::set<std::string> changed_;
    bool everything_ = false;
    bool first_round_ = true;
    Publisher publisher_;
    std::map<std::string, Feature> features_ = feature_table();
    Scheduler scheduler_;
};

}  // namespace

int run_language_server(FILE* in, FILE* out, const BuildSettings& settings) {
    // A client that goes away must not end the process with SIGPIPE; the
    // failed write is noticed instead.
    signal(SIGPIPE, SIG_IGN);
    Server server(in, out, settings);
    return server.run();
}

}  // namespace tavoc
