// The rows of a generated Quorvex school, independent of how they are written.
//
// The generator fills one SchoolTable per schema table; a writer (a MySQL
// script or a folder of Access files) walks them in schema order.
#pragma once

#include "CivilDate.h"
#include "SchoolSchema.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

//! One stored value: NULL, a whole number, a floating-point number, a text
//! (UTF-8) or a date. Which one a column receives follows its ColumnType;
//! NULL fits every column.
class SchoolValue {
public:
    enum class Kind : unsigned char { Null, Integer, Double, Text, Date };

    SchoolValue() = default;
    SchoolValue(int number) : kind(Kind::Integer), number(number) {}
    SchoolValue(long number) : kind(Kind::Integer), number(number) {}
    SchoolValue(long long number) : kind(Kind::Integer), number(number) {}
    SchoolValue(double real) : kind(Kind::Double), real(real) {}
    SchoolValue(const char* text) : kind(Kind::Text), text(text) {}
    SchoolValue(std::string text) : kind(Kind::Text), text(std::move(text)) {}
    SchoolValue(const CivilDate& date) : kind(Kind::Date), number(date.DayNumber()) {}

    Kind GetKind() const { return kind; }
    bool IsNull() const { return kind == Kind::Null; }
    std::int64_t Integer() const { return number; }
    double Real() const { return kind == Kind::Integer ? static_cast<double>(number) : real; }
    const std::string& Text() const { return text; }
    CivilDate Date() const { return CivilDate::FromDayNumber(static_cast<long>(number)); }

private:
    // A plain record rather than std::variant: GCC 12 reports false
    // "maybe uninitialized" warnings for variants holding strings.
    Kind kind = Kind::Null;
    std::int64_t number = 0;
    double real = 0;
    std::string text;
};

//! The SQL NULL.
inline const SchoolValue kNull{};

using SchoolRow = std::vector<SchoolValue>;

struct SchoolTable {
    const TableDef* def = nullptr;
    std::vector<SchoolRow> rows;

    //! Appends a row; throws std::logic_error when the number of values does
    //! not match the table's columns or a value does not fit its column.
    void Add(std::initializer_list<SchoolValue> values);
    void Add(SchoolRow row);
    //! The value of a column in a row; throws std::out_of_range for an
    //! unknown column.
    const SchoolValue& At(std::size_t row, const std::string& column) const;
};

struct SchoolData {
    std::string year;                          //!< the school-year suffix of every table name
    int schoolNumber = 0;                      //!< SchoolID of the school the data belongs to
    std::map<std::string, SchoolTable> tables; //!< by base name

    //! A data set with every schema table present and empty.
    SchoolData();
    SchoolTable& Table(const std::string& baseName);
    const SchoolTable& Table(const std::string& baseName) const;
    //! Base name + year, as the engine names the table.
    std::string TableName(const std::string& baseName) const { return baseName + year; }
};
