#pragma once

// The few things the capture needs of other programs: find them, start them
// with a pipe or nothing on their input and their messages kept in memory,
// feed them and wait for them, never for ever.

#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

bool Is_On_Path(const std::string& program);

// A file in memory for a child's messages: they are kept even when the disk
// is full. Throws when none can be made.
int Make_Message_File(const char* name);

// stdin_fd -1 gives the child /dev/null; its stdout goes to /dev/null, its
// stderr to messages_fd. Throws when the program cannot be started.
pid_t Start_Process(const std::vector<std::string>& arguments, int stdin_fd, int messages_fd);

// Waits for the child to end and returns its exit code, or 128 + the signal
// number when a signal ended it. A child that has changed nothing of its
// output file for timeout_ms is taken for hung, and one still running when a
// stop signal comes is no longer wanted: either way it is killed and the
// wait throws, the hung one saying so under the name given.
int Wait_For_Process(pid_t pid, const std::string& name, const std::string& output, int timeout_ms);

// Ends the child at once, stopped or not, and waits for it.
void Kill_Process(pid_t pid);

// The last non-empty line written to a message file, or "" when there is none.
std::string Last_Line(int messages_fd);

// A stream over the writing end of a pipe whose writes fail with ETIMEDOUT
// when the reader has taken nothing for timeout_ms, and with EINTR as soon as
// a stop signal has come. Closing it closes fd.
std::FILE* Open_Pipe_Writer(int fd, int timeout_ms);
