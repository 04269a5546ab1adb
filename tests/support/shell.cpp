/*
 * Runs a command through popen(), whose pipe carries standard output alone; standard error goes to
 * a file in the same directory, which is read and removed after the command has ended.
 */
#include "support/shell.h"

#include <sys/wait.h>

#include <cstdio>

namespace tavoc::test {

Outcome sh(const std::string& dir, const std::string& command) {
    std::string err_file = dir + "/.stderr";
    std::string line = "cd '" + dir + "' && XDG_CONFIG_HOME='" + dir + "/config' " + command +
                       " 2>'" + err_file + "'";
    Outcome r;
    FILE* p = popen(line.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    // Without a normal exit there is no status to extract, and -1 is returned.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    FILE* e = fopen(err_file.c_str(), "r");
    while (e && (n = fread(buf, 1, sizeof buf, e)) > 0) r.err.append(buf, n);
    if (e) fclose(e);
    std::remove(err_file.c_str());
    return r;
}

}  // namespace tavoc::test
