#pragma once
// Files other programs read (dumps, screenshots, exported models, the device id) are written
// whole or not at all: the bytes go to a temporary name beside the target, are flushed to disk,
// and only then renamed over it. A kill or a full disk leaves the old file (or none), never half
// of a new one.
#include <string>
#include <string_view>

namespace rb {

// True when path now holds exactly data; otherwise err (if given) says why and the target is
// untouched.
bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* err = nullptr);

// Appends one whole record to a file in a single write, so a kill never leaves half a line for
// the next reader (analytics lines). True when every byte was written.
bool AppendWhole(const std::string& path, std::string_view record, std::string* err = nullptr);
// The same on an open file descriptor (opened with O_APPEND).
bool AppendWhole(int fd, std::string_view record, std::string* err = nullptr);
// Ends a file that a kill left without its last newline with one, so the next record starts on a
// line of its own. True when the file ends with a newline (or is empty) afterwards.
bool EndWithNewline(int fd);

}  // namespace rb
