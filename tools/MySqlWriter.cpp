// Writes a sample school as one SQL script for the mariadb client.
#include "MySqlWriter.h"

#include <charconv>
#include <stdexcept>

namespace {

// Statements stay well below the client's and server's max_allowed_packet.
constexpr std::size_t kStatementBytes = 256 * 1024;

std::string Identifier(const std::string& name) {
    return "`" + name + "`";
}

std::string ColumnTypeText(const ColumnDef& column) {
    switch (column.type) {
    case ColumnType::Integer:
        return "INT";
    case ColumnType::Double:
        return "DOUBLE";
    case ColumnType::Text:
        return "VARCHAR(" + std::to_string(column.length) + ")";
    case ColumnType::LongText:
        return "TEXT";
    case ColumnType::Date:
        return "DATE";
    }
    return "TEXT";
}

std::string Join(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        if (!text.empty())
            text += ", ";
        text += Identifier(name);
    }
    return text;
}

void AppendValue(std::string& sql, const SchoolValue& value) {
    switch (value.GetKind()) {
    case SchoolValue::Kind::Null:
        sql += "NULL";
        break;
    case SchoolValue::Kind::Integer:
        sql += std::to_string(value.Integer());
        break;
    case SchoolValue::Kind::Double: {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.Real());
        sql.append(buffer, result.ptr);
        break;
    }
    case SchoolValue::Kind::Text:
        sql += MySqlWriter::Quote(value.Text());
        break;
    case SchoolValue::Kind::Date:
        sql += "'" + value.Date().Iso() + "'";
        break;
    }
}

} // namespace

std::string MySqlWriter::Quote(const std::string& text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    for (char c : text) {
        switch (c) {
        case '\'':
            quoted += "''";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\t':
            quoted += "\\t";
            break;
        case '\0':
            quoted += "\\0";
            break;
        case '\x1a':
            quoted += "\\Z";
            break;
        default:
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}

std::string MySqlWriter::CreateStatement(const TableDef& def, const std::string& tableName) {
    std::string sql = "CREATE TABLE " + Identifier(tableName) + " (\n";
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        const ColumnDef& column = def.columns[i];
        sql += "  " + Identifier(column.name) + " " + ColumnTypeText(column);
        for (const auto& key : def.primaryKey)
            if (key == column.name)
                sql += " NOT NULL";
        if (i + 1 < def.columns.size() || !def.primaryKey.empty())
            sql += ",";
        sql += "\n";
    }
    if (!def.primaryKey.empty())
        sql += "  PRIMARY KEY (" + Join(def.primaryKey) + ")\n";
    sql += ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;\n";
    return sql;
}

void MySqlWriter::Write(const SchoolData& data) {
    out << "-- Quorvex sample school " << data.schoolNumber << ", school year " << data.year << "\n"
        << "SET NAMES utf8mb4;\n"
        << "SET unique_checks = 0;\n"
        << "SET foreign_key_checks = 0;\n"
        << "SET autocommit = 0;\n";
    for (const auto& def : SchoolSchema()) {
        const std::string tableName = data.TableName(def.baseName);
        out << "\nDROP TABLE IF EXISTS " << Identifier(tableName) << ";\n"
            << CreateStatement(def, tableName);
        WriteRows(data.Table(def.baseName), tableName);
        for (const auto& index : def.indexes) {
            std::string indexName = "ix";
            for (const auto& column : index)
                indexName += "_" + column;
            out << "ALTER TABLE " << Identifier(tableName) << " ADD INDEX " << Identifier(indexName)
                << " (" << Join(index) << ");\n";
        }
        out << "COMMIT;\n";
    }
    out << "SET unique_checks = 1;\nSET foreign_key_checks = 1;\n";
    out.flush();
    if (!out)
        throw std::runtime_error("could not write the SQL script");
}

void MySqlWriter::WriteRows(const SchoolTable& table, const std::string& tableName) {
    const std::string head = "INSERT INTO " + Identifier(tableName) + " VALUES\n";
    std::string sql;
    for (const auto& row : table.rows) {
        sql += sql.empty() ? head : ",\n";
        sql += '(';
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i)
                sql += ',';
            AppendValue(sql, row[i]);
        }
        sql += ')';
        if (sql.size() >= kStatementBytes) {
            out << sql << ";\n";
            sql.clear();
        }
    }
    if (!sql.empty())
        out << sql << ";\n";
}
