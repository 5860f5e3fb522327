// Writes a new Jet 4 (.mdb) database file from nothing.
//
// The file holds the header page, the global page map, the catalog
// (MSysObjects with one row per table and the containers readers look for,
// plus the empty system tables MSysACEs, MSysQueries and MSysRelationships)
// and per table a table definition (several pages for wide tables), data
// pages, long-value (LVAL) pages for memo and OLE values that do not fit in
// their row, and the usage maps that list the table's data pages (within the
// map row while the pages lie close together, else in usage-map pages).
// Tables carry no indexes. Pages are built in memory and written by Save.
//
// Used by the sample school generator (AccessWriter) and by the tests.
#pragma once

#include "JetValue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class JetWriter {
public:
    //! `password` (UTF-8, at most 20 characters) protects the database when
    //! not empty; `creationDate` is the OLE date stored in the header and
    //! the catalog (it also keys the password mask).
    explicit JetWriter(const std::string& password = "", double creationDate = 46000.25);
    ~JetWriter();
    JetWriter(const JetWriter&) = delete;
    JetWriter& operator=(const JetWriter&) = delete;

    //! Adds an empty table and returns its number for AddRow. Throws
    //! std::invalid_argument for a duplicate or empty name, no columns, more
    //! than 255 columns, or a Text/Binary column without a length (1-255).
    int AddTable(const std::string& name, const std::vector<JetColumn>& columns);
    //! Appends a row. Throws std::invalid_argument when the number of values
    //! differs from the columns or a value does not fit its column (kind,
    //! range, text length), and std::length_error when the row does not fit
    //! a page even with every memo and OLE value moved out of it.
    void AddRow(int table, const std::vector<JetValue>& values);
    //! Writes the file, replacing `path` only once it is complete; throws
    //! std::runtime_error when it cannot be written. The writer is finished
    //! afterwards.
    void Save(const std::string& path);

    //! The largest row a data page holds, in bytes.
    static constexpr std::size_t kMaxRowSize = 4096 - 14 - 2;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
