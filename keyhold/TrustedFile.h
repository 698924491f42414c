// Files Keyhold takes settings or code from outside its caller: a provider's
// registration and the module it names. Such a file is used only when nobody
// but its owner (the user, or root) can change it: it and its folder are
// owned by the user or root and writable by nobody else, it is no link, and
// it is a regular file (its folder a directory). Anything else is ignored
// whole, with a line on the standard error output saying why.
#pragma once

#include <cstddef>
#include <string>

namespace keyhold {

// Whether a module file and its folder follow the rule; reason says why not.
// Links are followed where each link is itself owned by the user or root in a
// folder that follows the rule (system libraries are often reached through
// such links). The file the last link names goes to resolved.
bool resolve_trusted_module(const std::string& path, std::string& resolved, std::string& reason);

// Reads a trusted file of at most max_size bytes. Opening never follows a
// link nor waits on a FIFO; the checks are made on the opened file itself.
bool read_trusted_file(const std::string& path, size_t max_size, std::string& content, std::string& reason);

// The line that says a file was ignored.
void report_ignored_file(const std::string& path, const std::string& reason);

} // namespace keyhold
