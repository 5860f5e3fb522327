// ODBCTableNames: the table names a database holds, matched without regard
// to letter case.
//
// A MySQL database that lived on a Windows server has its table names in
// whatever case that server stored them (lower case by default), while the
// engine asks for the names as Quorvex writes them (Student2027). A server
// on Linux compares table names as they are written, so ODBCDataAccess reads
// the stored names once per connection into this list and writes every
// statement and probe with the stored name. The list holds no connection;
// it only answers which stored name a requested name stands for.
#pragma once

#include "XString.h"

#include <map>
#include <string>
#include <vector>

class ODBCTableNames {
public:
    //! Forgets every name; the list then counts as not read.
    void Clear();
    //! Adds one stored name and marks the list as read.
    void Add(const XString& storedName);
    //! Marks the list as read, also when the database holds no table.
    void SetRead() { read_ = true; }
    bool IsRead() const { return read_; }
    int Count() const { return count_; }

    //! The stored name that name stands for: the one stored name equal to it
    //! when letter case is ignored, or name itself when the database holds
    //! no such table. Throws XException naming both (or all) stored names
    //! when several differ from each other only in letter case, because a
    //! server that ignores case (where the database came from) cannot have
    //! held them apart, so there is no telling which one is meant.
    XString StoredName(const XString& name) const;

private:
    static std::string Key(const XString& name);

    std::map<std::string, std::vector<XString>> names_;
    int count_ = 0;
    bool read_ = false;
};
