// Writes a sample school as a folder of MS Access databases.
#include "AccessWriter.h"

#include "JetWriter.h"

#include <filesystem>
#include <map>
#include <stdexcept>

namespace {

JetColumnType JetType(ColumnType type) {
    switch (type) {
    case ColumnType::Integer:
        return JetColumnType::Long;
    case ColumnType::Double:
        return JetColumnType::Double;
    case ColumnType::Text:
        return JetColumnType::Text;
    case ColumnType::LongText:
        return JetColumnType::Memo;
    case ColumnType::Date:
        return JetColumnType::DateTime;
    }
    // Reached only for a value outside the enumeration; it falls back to Memo.
    return JetColumnType::Memo;
}

JetValue ToJet(const SchoolValue& value) {
    switch (value.GetKind()) {
    case SchoolValue::Kind::Null:
        // A null value leaves the switch and becomes the default JetValue{} below.
        break;
    case SchoolValue::Kind::Integer:
        return JetValue::Integer(value.Integer());
    case SchoolValue::Kind::Double:
        return JetValue::Real(value.Real());
    case SchoolValue::Kind::Text:
        return JetValue::Text(value.Text());
    case SchoolValue::Kind::Date: {
        const CivilDate date = value.Date();
        // Dates are stored as OLE dates built from year, month and day.
        return JetValue::Date(OleDate(date.year, date.month, date.day));
    }
    }
    return {};
}

} // namespace

std::string AccessWriter::DatabaseFile(const std::string& database) {
    // Folder and file spelled as found on schools' machines, where Windows
    // ignores the letter case the programs ask with.
    if (database == "Student")
        return "student/Student.mdb";
    if (database == "HealthInfo")
        return "healthinfo/HealthInfo.mdb";
    // Other databases use their name unchanged for both folder and file.
    return database + "/" + database + ".mdb";
}

void AccessWriter::Write(const SchoolData& data) {
    // One JetWriter per database, created when its first table appears in the schema; each table
    // is added under its year-suffixed name.
    std::map<std::string, std::unique_ptr<JetWriter>> files;
    for (const auto& def : SchoolSchema()) {
        auto& writer = files[def.database];
        if (!writer)
            writer = std::make_unique<JetWriter>(password, creationDate);
        std::vector<JetColumn> columns;
        for (const auto& column : def.columns)
            columns.push_back({column.name, JetType(column.type), column.length});
        const int table = writer->AddTable(data.TableName(def.baseName), columns);
        std::vector<JetValue> values;
        for (const auto& row : data.Table(def.baseName).rows) {
            values.clear();
            // Values are converted in row order, so each row must list its values in the same
            // order as the table's columns.
            for (const auto& value : row)
                values.push_back(ToJet(value));
            writer->AddRow(table, values);
        }
    }
    // Files are saved only after every table has been added; each parent folder is created first,
    // and a failure throws before anything is written there.
    for (auto& [database, writer] : files) {
        const std::filesystem::path path = std::filesystem::path(folder) / DatabaseFile(database);
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error)
            throw std::runtime_error("cannot create " + path.parent_path().string() + ": " +
                                     error.message());
        writer->Save(path.string());
    }
}
