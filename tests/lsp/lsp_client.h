// Test support: a language server in a child process, spoken to over pipes
// as an editor does, with bounded waits.
#pragma once

#include <sys/types.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tavoc::test {

class LspClient {
  public:
    // Starts the server (see lsp_client.cpp for which executable) in the
    // working directory `cwd` (empty: the test's), with further arguments.
    explicit LspClient(const std::string& cwd = "", const std::vector<std::string>& args = {});
    ~LspClient();
    LspClient(const LspClient&) = delete;
    LspClient& operator=(const LspClient&) = delete;

    void send(const nlohmann::json& message);
    void send_raw(const std::string& bytes);
    // Sends a request and waits for its response (nullopt after the time-out).
    std::optional<nlohmann::json> request(const std::string& method, nlohmann::json params,
                                          int timeout_ms = 10000);
    void notify(const std::string& method, nlohmann::json params);
    // The next message that `match` accepts (earlier ones are dropped).
    std::optional<nlohmann::json> wait_for(const std::function<bool(const nlohmann::json&)>& match,
                                           int timeout_ms = 10000);
    // The diagnostics published for `uri` next.
    std::optional<nlohmann::json> diagnostics_for(const std::string& uri, int timeout_ms = 10000);
    // Closes the server's input and waits for it to end: its exit status, or
    // -1 when it did not end in time (it is killed then).
    int finish(int timeout_ms = 10000, bool close_input = true);

  private:
    bool read_message(nlohmann::json& out, int timeout_ms);
    pid_t pid_ = -1;
    int to_server_ = -1;
    int from_server_ = -1;
    std::string buffer_;
    int next_id_ = 1;
};

// The requests of an editor session.
nlohmann::json position(int line, int character);
nlohmann::json at(const std::string& uri, int line, int character);
// initialize with the workspace root `root` (empty: none) and initialized;
// the client can take snippets and registers file watchers dynamically. The
// result of initialize (null when there is none, a failure of the test then).
nlohmann::json initialize(LspClient& c, const std::string& root,
                          const nlohmann::json& options = nlohmann::json::object());
void open_document(LspClient& c, const std::string& uri, const std::string& text, int version = 1);
// The diagnostics published next for `uri` whose version is `version`
// (any version when -1); nullopt after the time-out.
std::optional<nlohmann::json> diagnostics_of(LspClient& c, const std::string& uri, int version = -1,
                                             int timeout_ms = 10000);

}  // namespace tavoc::test
