// The console's input taken from a pipe that holds the given text, then its end; the
// console reads standard input again once the object is gone.
#pragma once

#include <cstdlib>
#include <string>

#include <unistd.h>

#include "debugger/console_input.h"

class PipedConsole {
public:
    explicit PipedConsole(const std::string& input)
    {
        int ends[2];
        if (::pipe(ends) != 0 ||
            ::write(ends[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
            std::abort();
        ::close(ends[1]);
        read_end_ = ends[0];
        set_console_input(read_end_);
    }
    ~PipedConsole()
    {
        ::close(read_end_);
        set_console_input(STDIN_FILENO);
    }
    PipedConsole(const PipedConsole&) = delete;
    PipedConsole& operator=(const PipedConsole&) = delete;

private:
    int read_end_ = -1;
};
