// The tables of a Quorvex school as the sample generator builds them.
//
// Quorvex keeps its data in named databases ("Student", "schedule", ...),
// each a file of its own in the MS Access edition; every table name is a
// base name followed by the school year (Student2027). The schema here is
// independent of any output format: the writers decide how a database and a
// column type are spelled (a MySQL school puts every table into one
// database, an Access school one .mdb file per database).
#pragma once

#include <string>
#include <vector>

//! How a column is stored. Text columns hold what Quorvex keeps as text,
//! including its "mm/dd/yyyy" dates and its 'true'/'false' flags.
enum class ColumnType {
    Integer,  //!< a whole number (keys, codes, counts)
    Double,   //!< a floating-point number
    Text,     //!< a short text of at most `length` characters
    LongText, //!< a memo text (notes)
    Date,     //!< a real date column, read back as a date value
};

struct ColumnDef {
    std::string name;
    ColumnType type = ColumnType::Text;
    int length = 0; //!< for Text only
};

struct TableDef {
    std::string baseName; //!< the name without the school year
    std::string database; //!< the Quorvex database (Access file) holding it
    std::vector<ColumnDef> columns;
    std::vector<std::string> primaryKey; //!< empty: none
    std::vector<std::vector<std::string>> indexes;

    //! The column's position; -1 when the table has no such column.
    int ColumnIndex(const std::string& name) const;
};

//! Every table of the sample school, in the order the writers emit them.
const std::vector<TableDef>& SchoolSchema();

//! The table with this base name; nullptr when the schema has none.
const TableDef* FindSchoolTable(const std::string& baseName);
