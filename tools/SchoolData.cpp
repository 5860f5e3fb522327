// The rows of a generated Quorvex school.
#include "SchoolData.h"

#include <stdexcept>

namespace {

// Tells whether a value may go into a column of a given type. NULL fits every type, Double columns
// also take whole numbers (which Real converts), and each other type takes only its own kind.
bool Fits(const SchoolValue& value, ColumnType type) {
    using Kind = SchoolValue::Kind;
    switch (type) {
    case ColumnType::Integer:
        return value.IsNull() || value.GetKind() == Kind::Integer;
    case ColumnType::Double:
        return value.IsNull() || value.GetKind() == Kind::Double ||
               value.GetKind() == Kind::Integer;
    case ColumnType::Text:
    case ColumnType::LongText:
        return value.IsNull() || value.GetKind() == Kind::Text;
    case ColumnType::Date:
        return value.IsNull() || value.GetKind() == Kind::Date;
    }
    return false;
}

} // namespace

// Builds a row and passes it to the checked overload, so both forms apply the same checks.
void SchoolTable::Add(std::initializer_list<SchoolValue> values) {
    Add(SchoolRow(values));
}

// Requires def to be set, which the SchoolData constructor does for every schema table.
void SchoolTable::Add(SchoolRow row) {
    if (row.size() != def->columns.size())
        throw std::logic_error(def->baseName + ": row of " + std::to_string(row.size()) +
                               " values for " + std::to_string(def->columns.size()) + " columns");
    for (std::size_t i = 0; i < row.size(); ++i) {
        const ColumnDef& column = def->columns[i];
        if (!Fits(row[i], column.type))
            throw std::logic_error(def->baseName + "." + column.name + ": value of the wrong kind");
        if (column.type == ColumnType::Text && !row[i].IsNull()) {
            // Lengths count characters; UTF-8 continuation bytes do not start one.
            int characters = 0;
            // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "Zoë" in UTF-8 is
            // four bytes but three characters. Only Text columns are measured, and LongText has no
            // limit here.
            for (unsigned char c : row[i].Text())
                characters += (c & 0xC0) != 0x80;
            if (characters > column.length)
                throw std::logic_error(def->baseName + "." + column.name +
                                       ": text too long: " + row[i].Text());
        }
    }
    rows.push_back(std::move(row));
}

// An unknown column throws out_of_range here, and a row index past the end throws from rows.at.
const SchoolValue& SchoolTable::At(std::size_t row, const std::string& column) const {
    const int index = def->ColumnIndex(column);
    if (index < 0)
        throw std::out_of_range(def->baseName + " has no column " + column);
    return rows.at(row)[static_cast<std::size_t>(index)];
}

// Stores the address of each schema entry in its table, so those entries must outlive this data
// set.
SchoolData::SchoolData() {
    for (const auto& def : SchoolSchema())
        tables[def.baseName].def = &def;
}

// Uses find rather than operator[], so an unknown name throws instead of adding an empty table
// whose def is null.
SchoolTable& SchoolData::Table(const std::string& baseName) {
    auto it = tables.find(baseName);
    if (it == tables.end())
        throw std::out_of_range("no table " + baseName);
    return it->second;
}

const SchoolTable& SchoolData::Table(const std::string& baseName) const {
    auto it = tables.find(baseName);
    if (it == tables.end())
        throw std::out_of_range("no table " + baseName);
    return it->second;
}
