// SqliteText: owns a text allocated by SQLite (sqlite3_mprintf and friends).
//
// Internal to the SQLite wrapper; frees the text with sqlite3_free.
#pragma once

#include <sqlite3.h>

#include <memory>

namespace sqlite {

struct SqliteFree {
    void operator()(char* text) const { sqlite3_free(text); }
};

using SqliteText = std::unique_ptr<char, SqliteFree>;

} // namespace sqlite
