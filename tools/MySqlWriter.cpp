// Writes a sample school as one SQL script for the mariadb client.
#include "MySqlWriter.h"

#include <charconv>
#include <stdexcept>

namespace {

// Statements stay well below the client's and server's max_allowed_packet.
constexpr std::size_t kStatementBytes = 256 * 1024;

// Wraps a name in backticks, the MySQL identifier quote, so the name is read literally even where
// it matches a keyword.
std::string Identifier(const std::string& name) {
    return "`" + name + "`";
}

// Maps a column type to its MySQL type. Text becomes VARCHAR of the column's length, so length 30
// gives VARCHAR(30). The return after the switch covers values outside the enumerators.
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

// Quotes each name and separates the names with ", ". An empty list gives an empty string.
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
        // std::to_chars with no format writes the shortest text that reads back as the same
        // double, so 0.75 stays 0.75 and gains no extra digits.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.Real());
        sql.append(buffer, result.ptr);
        break;
    }
    case SchoolValue::Kind::Text:
        sql += MySqlWriter::Quote(value.Text());
        break;
    case SchoolValue::Kind::Date:
        // Dates are written as quoted ISO text, which a DATE column accepts.
        sql += "'" + value.Date().Iso() + "'";
        break;
    }
}

} // namespace

// Copies the text byte by byte. A single quote is doubled and the listed control bytes become
// backslash escapes, while every other byte is kept, including the bytes of multi-byte UTF-8
// letters. O'Brien becomes 'O''Brien'.
std::string MySqlWriter::Quote(const std::string& text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    for (char c : text) {
        switch (c) {
        case '\'':
            quoted += "''";
            break;
        // The backslash itself must be doubled, because the server reads a single backslash as the
        // start of an escape.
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

// Builds one line per column, then the primary key line and the index lines, and joins them with
// commas so that the last line has none.
std::string MySqlWriter::CreateStatement(const TableDef& def, const std::string& tableName) {
    std::vector<std::string> lines;
    for (const ColumnDef& column : def.columns) {
        std::string line = "  " + Identifier(column.name) + " " + ColumnTypeText(column);
        for (const auto& key : def.primaryKey)
            if (key == column.name)
                line += " NOT NULL";
        lines.push_back(line);
    }
    if (!def.primaryKey.empty())
        lines.push_back("  PRIMARY KEY (" + Join(def.primaryKey) + ")");
    for (const auto& index : def.indexes) {
        // An index name is "ix" followed by its column names, so an index on columns A and B is
        // named ix_A_B.
        std::string indexName = "ix";
        for (const auto& column : index)
            indexName += "_" + column;
        lines.push_back("  INDEX " + Identifier(indexName) + " (" + Join(index) + ")");
    }
    std::string sql = "CREATE TABLE " + Identifier(tableName) + " (\n";
    for (std::size_t i = 0; i < lines.size(); ++i)
        sql += lines[i] + (i + 1 < lines.size() ? ",\n" : "\n");
    sql += ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;\n";
    return sql;
}

// Emits the whole script: session settings, one DROP for all tables, then for each schema table
// its CREATE, its rows and a COMMIT.
void MySqlWriter::Write(const SchoolData& data) {
    // Because autocommit is off, the rows of each table stay in one transaction until the COMMIT
    // written after them.
    out << "-- Quorvex sample school " << data.schoolNumber << ", school year " << data.year << "\n"
        << "SET NAMES utf8mb4;\n"
        << "SET unique_checks = 0;\n"
        << "SET foreign_key_checks = 0;\n"
        << "SET autocommit = 0;\n";
    // One statement drops the tables of an earlier load: each DDL statement
    // costs the server a file sync, so fewer of them load much faster.
    std::string drop;
    for (const auto& def : SchoolSchema())
        drop += (drop.empty() ? "DROP TABLE IF EXISTS " : ", ") +
                Identifier(data.TableName(def.baseName));
    out << drop << ";\n";
    for (const auto& def : SchoolSchema()) {
        const std::string tableName = data.TableName(def.baseName);
        out << "\n" << CreateStatement(def, tableName);
        WriteRows(data.Table(def.baseName), tableName);
        out << "COMMIT;\n";
    }
    // Turns back on the checks that were switched off at the start, for the rest of the client
    // session.
    out << "SET unique_checks = 1;\nSET foreign_key_checks = 1;\n";
    // Flushing first makes a write error show up in the stream state, which the test below turns
    // into an exception.
    out.flush();
    if (!out)
        throw std::runtime_error("could not write the SQL script");
}

// Packs rows into multi-row INSERTs that have no column list, so each row's values must follow the
// schema's column order.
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
        // A statement is closed once it reaches kStatementBytes, so it overshoots by at most one
        // row. Because sql is then empty again, the next row starts a new INSERT with its own
        // head.
        if (sql.size() >= kStatementBytes) {
            out << sql << ";\n";
            sql.clear();
        }
    }
    // A table with no rows writes no INSERT at all.
    if (!sql.empty())
        out << sql << ";\n";
}
