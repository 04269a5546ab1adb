#include "support/shell.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

namespace tavoc::test {

ShellOutcome run_shell(const std::string& dir, const std::string& command) {
    std::string err_file = dir + "/.stderr";
    std::string line = "cd '" + dir + "' && XDG_CONFIG_HOME='" + dir + "/config' " + command +
                       " 2>'" + err_file + "'";
    ShellOutcome r;
    FILE* p = popen(line.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    FILE* e = fopen(err_file.c_str(), "r");
    while (e && (n = fread(buf, 1, sizeof buf, e)) > 0) r.err.append(buf, n);
    if (e) fclose(e);
    std::filesystem::remove(err_file);
    return r;
}

}  // namespace tavoc::test
