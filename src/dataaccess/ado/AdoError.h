// AdoError: one entry of a connection's errors collection.
//
// A failing call on a connection or on one of its recordsets replaces the
// connection's errors collection with one entry per diagnostic record the
// driver returned.
#pragma once

#include <string>

struct AdoError {
    long number = 0;         //!< the driver's native error number
    std::string sqlState;    //!< the five-character SQLSTATE
    std::string description; //!< "[SQLSTATE] message text" (UTF-8)
};
