#pragma once

#include <stdexcept>
#include <string>

// The one kind of failure the program raises: a message for the error box.
// Messages are UTF-8. A failure found in a text file of the teacher's (the
// content file) also names its line, counting from 1.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    Error(int line, const std::string& what) : std::runtime_error(what), line_(line) {}

    // The line at fault, or 0 when the failure is about no one line.
    int line() const { return line_; }

private:
    int line_ = 0;
};
