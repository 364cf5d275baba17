#pragma once

#include <stdexcept>
#include <string>

// The one kind of failure the program raises: a message for the error box.
// Messages are UTF-8.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
