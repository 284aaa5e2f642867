// Starting the programs the events tool drives (the ClickHouse server, gnuplot) without a
// shell: argv as given, stdin from /dev/null, stdout and stderr appended to one file. Any thread.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace events {

// Finds `name` on PATH (and in /usr/sbin and /usr/bin, which a user's PATH may lack); empty
// when it is not there.
std::filesystem::path FindProgram(const std::string& name);
// Starts argv[0] (a path); `detach` puts it in a session of its own so it outlives the terminal.
// Throws std::runtime_error when it cannot be started.
pid_t Spawn(const std::vector<std::string>& argv, const std::filesystem::path& output, bool detach = false);
// Runs it to the end; returns its exit status (128 + signal when killed).
int Run(const std::vector<std::string>& argv, const std::filesystem::path& output);
// The last `lines` lines of a text file.
std::string Tail(const std::filesystem::path& file, size_t lines);

}  // namespace events
