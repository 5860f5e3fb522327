// Writes a sample school as one SQL script for the mariadb client.
//
// MySQL holds every Quorvex database in the one database of the data source,
// so the script names each table by base name and school year alone
// (Student2027), without a database qualifier. The tables of an earlier load
// are dropped, and each table is created and filled with multi-row INSERTs
// inside one transaction, with unique checks off.
#pragma once

#include "SchoolWriter.h"

#include <ostream>
#include <string>

class MySqlWriter : public SchoolWriter {
public:
    explicit MySqlWriter(std::ostream& out) : out(out) {}
    void Write(const SchoolData& data) override;

    //! A text as a quoted SQL literal: quotes doubled, backslashes and control
    //! characters escaped so that the client passes them on unchanged.
    static std::string Quote(const std::string& text);
    //! The CREATE TABLE statement of one table.
    static std::string CreateStatement(const TableDef& def, const std::string& tableName);

private:
    void WriteRows(const SchoolTable& table, const std::string& tableName);
    std::ostream& out;
};
