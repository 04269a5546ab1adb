/*
 * Runs the language server as a child process and speaks JSON-RPC with it over two pipes, one for
 * each direction. Outgoing messages get their length header in send and leave through send_raw.
 * Incoming bytes collect in buffer_, from which read_message cuts one message at a time, and
 * wait_for drops those that do not match, so a test has to ask for messages in the order they
 * arrive. The free functions build an editor session on this: initialize first, then
 * open_document, then requests. finish ends the process and reports its status; the destructor
 * calls it when the test has not.
 */
#include "lsp/lsp_client.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/version.h"
#include "lsp/text.h"

extern char** environ;

namespace tavoc::test {

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Whole milliseconds left, never below 0, because poll takes a negative time-out as no limit. Less
// than one millisecond counts as 0.
int remaining(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

namespace {

// Spawns `argv` with the server's input and output on pipes, which the
// child sees as descriptors `in_fd` and `out_fd`.
pid_t spawn_server(std::vector<std::string> argv, int in_fd, int out_fd, int& to_server,
                   int& from_server, const std::string& cwd = "") {
    int in[2], out[2];
    if (pipe(in) != 0) return -1;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return -1;
    }
    // Out of the way of the child's descriptors 0 to 4, and not inherited
    // (the dup2 below clears the flag on the copies the child keeps).
    for (int* fd : {&in[0], &in[1], &out[0], &out[1]}) {
        // Takes the lowest free descriptor from 10 up. An end at 0 or 1 could be overwritten by
        // the child's dup2, and a child that inherited the write end of its own input would never
        // see that input end.
        int moved = fcntl(*fd, F_DUPFD_CLOEXEC, 10);
        close(*fd);
        *fd = moved;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in_fd != 0) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out_fd != 1) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, in[0], in_fd);
    posix_spawn_file_actions_adddup2(&actions, out[1], out_fd);
    // Takes effect before the program is started, so a relative path in args[0] would be looked up
    // from cwd.
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) env_strings.push_back(*e);
    std::vector<char*> envp;
    envp.reserve(env_strings.size() + 1);
    // envp points into env_strings, which must be complete by now: growing it could move the
    // strings and leave the pointers dangling. args and argv below work the same way.
    for (std::string& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    // While this process held the write end too, read would never report the end of the server's
    // output.
    close(out[1]);
    to_server = in[1];
    from_server = out[0];
    return pid;
}

}  // namespace

// The server is `tavo lsp`, a separate process, as an editor starts it.
LspClient::LspClient(const std::string& cwd, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {TAVO_BINARY, "lsp"};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = spawn_server(argv, 0, 1, to_server_, from_server_, cwd);
}

LspClient::~LspClient() {
    // finish sets pid_ to -1, so a server that the test has already ended is not waited for again.
    if (pid_ > 0) finish(2000);
    if (from_server_ >= 0) close(from_server_);
}

void LspClient::send_raw(const std::string& bytes) {
    size_t done = 0;
    // write may take only part of the bytes, since a pipe holds a limited amount; the loop sends
    // the rest. Once finish has closed the pipe, nothing is sent.
    while (to_server_ >= 0 && done < bytes.size()) {
        ssize_t n = write(to_server_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void LspClient::send(const json& message) {
    std::string body = message.dump();
    // The length counts the bytes of the UTF-8 body, not its characters.
    send_raw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

void LspClient::notify(const std::string& method, json params) {
    send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

std::optional<json> LspClient::request(const std::string& method, json params, int timeout_ms) {
    int id = next_id_++;
    send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
    // Messages read before the response, published diagnostics among them, are dropped and cannot
    // be waited for afterwards.
    return wait_for([id](const json& m) { return m.contains("id") && m["id"] == id; }, timeout_ms);
}

std::optional<json> LspClient::diagnostics_for(const std::string& uri, int timeout_ms) {
    return wait_for(
        [&uri](const json& m) {
            return m.value("method", "") == "textDocument/publishDiagnostics" &&
                   m["params"]["uri"] == uri;
        },
        timeout_ms);
}

std::optional<json> LspClient::wait_for(const std::function<bool(const json&)>& match,
                                        int timeout_ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    json m;
    // One deadline covers all the messages, so a stream of others cannot extend the wait. Once it
    // has passed, messages already complete in buffer_ are still looked at.
    while (read_message(m, remaining(deadline)))
        if (match(m)) return m;
    return std::nullopt;
}

bool LspClient::read_message(json& out, int timeout_ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        size_t end = buffer_.find("\r\n\r\n");
        if (end != std::string::npos) {
            size_t at = buffer_.find("Content-Length: ");
            if (at != std::string::npos && at < end) {
                size_t length = std::strtoul(buffer_.c_str() + at + 16, nullptr, 10);
                // For "Content-Length: 2\r\n\r\n{}" end is 17 and the message needs 17 + 4 + 2 =
                // 23 bytes. With fewer in the buffer, more are read below.
                if (buffer_.size() >= end + 4 + length) {
                    // Exceptions are off: a malformed body gives a discarded value, and its bytes
                    // are consumed all the same.
                    out = json::parse(buffer_.substr(end + 4, length), nullptr, false);
                    // One read may bring several messages; what follows this one stays for the
                    // next call.
                    buffer_.erase(0, end + 4 + length);
                    return true;
                }
            }
        }
        if (from_server_ < 0) return false;
        pollfd p{from_server_, POLLIN, 0};
        int left = remaining(deadline);
        if (left == 0 || poll(&p, 1, left) <= 0) return false;
        char buf[65536];
        ssize_t n = read(from_server_, buf, sizeof buf);
        if (n <= 0) return false;
        buffer_.append(buf, static_cast<size_t>(n));
    }
}

int LspClient::finish(int timeout_ms, bool close_input) {
    if (close_input && to_server_ >= 0) {
        // The end of its input tells the server that the client has gone. With close_input false
        // the pipe stays open, so the server has to end for another reason, such as an exit
        // notification.
        close(to_server_);
        to_server_ = -1;
    }
    if (pid_ <= 0) return -1;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) break;
        if (remaining(deadline) == 0) {
            kill(pid_, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait ends, and it keeps the child from
            // staying a zombie.
            waitpid(pid_, &status, 0);
            pid_ = -1;
            return -1;
        }
        usleep(5000);
    }
    pid_ = -1;
    if (to_server_ >= 0) {
        close(to_server_);
        to_server_ = -1;
    }
    // A server ended by a signal gives -1, the same as a time-out.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

json position(int line, int character) {
    return {{"line", line}, {"character", character}};
}

json at(const std::string& uri, int line, int character) {
    return {{"textDocument", {{"uri", uri}}}, {"position", position(line, character)}};
}

json initialize(LspClient& c, const std::string& root, const json& options) {
    json params = {
        {"processId", nullptr},
        {"rootUri", root.empty() ? json(nullptr) : json(lsp::path_to_uri(root))},
        {"initializationOptions", options},
        {"capabilities",
         {{"textDocument", {{"completion", {{"completionItem", {{"snippetSupport", true}}}}}}},
          {"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", true}}}}}}}};
    auto init = c.request("initialize", params);
    // The ASSERT macros return without a value and would not compile here, so the failure is
    // recorded and null tells the caller.
    if (!init.has_value()) {
        ADD_FAILURE() << "no response to initialize";
        return nullptr;
    }
    EXPECT_EQ((*init)["result"]["capabilities"]["positionEncoding"], "utf-16");
    // The version every program of the toolchain reports.
    EXPECT_EQ((*init)["result"]["serverInfo"]["version"], version_text());
    c.notify("initialized", json::object());
    return (*init)["result"];
}

void open_document(LspClient& c, const std::string& uri, const std::string& text, int version) {
    c.notify("textDocument/didOpen",
             {{"textDocument",
               {{"uri", uri}, {"languageId", "tavo"}, {"version", version}, {"text", text}}}});
}

std::optional<json> diagnostics_of(LspClient& c, const std::string& uri, int version,
                                   int timeout_ms) {
    // A negative version accepts any message for the uri. The default of -2 stands for a message
    // without a version, which cannot equal a wanted version of 0 or more.
    return c.wait_for(
        [&](const json& m) {
            return m.value("method", "") == "textDocument/publishDiagnostics" &&
                   m["params"]["uri"] == uri &&
                   (version < 0 || m["params"].value("version", -2) == version);
        },
        timeout_ms);
}

}  // namespace tavoc::test
