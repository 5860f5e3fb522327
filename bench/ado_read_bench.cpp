// ado_read_bench: reading speed of a wide table through the database layer.
//
//   ado_read_bench [ROWS] [TEXT_COLUMNS] [RUNS]
//   ado_read_bench --checksum DATABASE
//
// Creates (once) a table of ROWS rows (default 100000) with TEXT_COLUMNS
// VARCHAR columns (default 60) plus an id, a date, a decimal and a TEXT
// column in the database of the server described by the environment of
// scripts/mariadb.sh (source DIR/env first), then RUNS times (default 3)
// opens it with a static cursor and reads every field of every record into
// one reused variant. Prints the time of each run, the best, and a checksum
// of every value read (type, status and content), which must not change
// when the layer's reading changes.
//
// With --checksum it reads every table of DATABASE instead, with a static and
// a forward-only cursor, and prints one checksum a table (column names and
// attributes, record count, and each field's status, size and value), so that
// two builds of the layer can be compared on real data.
#include "AdoComError.h"
#include "AdoConnection.h"
#include "AdoRecordset.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        std::fprintf(stderr,
                     "ado_read_bench: %s is not set (source the env file of "
                     "scripts/mariadb.sh)\n",
                     name);
        std::exit(2);
    }
    return value;
}

void Hash(std::uint64_t& h, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
}

// Hashes every record of the open recordset; returns the number of records.
long HashRecords(AdoRecordset& records, std::uint64_t& hash) {
    const long fields = records.FieldCount();
    AdoVariant value;
    long count = 0;
    for (; !records.IsEOF(); records.MoveNext(), ++count) {
        for (long f = 0; f < fields; ++f) {
            AdoField field = records.Field(f);
            const int status = field.Status();
            Hash(hash, &status, sizeof status);
            if (status != adFieldOK)
                continue;
            field.GetValue(value);
            Hash(hash, &value.vt, sizeof value.vt);
            if (value.vt == VT_BSTR)
                Hash(hash, value.bstrVal.data(), value.bstrVal.size() * 2);
            else if (value.vt == VT_BYTE_ARRAY)
                Hash(hash, value.bytes.data(), value.bytes.size());
            else if (value.vt == VT_DECIMAL)
                Hash(hash, &value.decVal.lo64, sizeof value.decVal.lo64);
            else if (value.vt != VT_NULL)
                Hash(hash, &value.llVal, sizeof value.llVal);
        }
    }
    return count;
}

// Prints a checksum of every table of database, read both ways.
void ChecksumTables(AdoConnection& connection, const std::string& database) {
    AdoRecordset tables;
    tables.Open("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                    database + "' ORDER BY TABLE_NAME",
                connection, adOpenStatic);
    for (; !tables.IsEOF(); tables.MoveNext()) {
        const AdoVariant name = tables.Field(0).Value();
        std::string table;
        for (char16_t c : name.bstrVal)
            table += static_cast<char>(c);
        for (AdoCursorType type : {adOpenStatic, adOpenForwardOnly}) {
            std::uint64_t hash = 14695981039346656037ull;
            AdoRecordset records;
            records.Open("SELECT * FROM `" + database + "`.`" + table + "`", connection, type);
            for (long f = 0; f < records.FieldCount(); ++f) {
                AdoField field = records.Field(f);
                const int attributes = field.Attributes();
                Hash(hash, field.Name().data(), field.Name().size());
                Hash(hash, &attributes, sizeof attributes);
            }
            const long reported = records.RecordCount();
            const long count = HashRecords(records, hash);
            std::printf("%s %s: %ld records (RecordCount %ld), checksum %016llx\n", table.c_str(),
                        type == adOpenStatic ? "static" : "forward", count, reported,
                        static_cast<unsigned long long>(hash));
        }
    }
}

void Run(AdoConnection& connection, const std::string& sql) {
    AdoRecordset statement;
    statement.Open(sql, connection, adOpenForwardOnly);
}

// Creates the table unless a complete one is there already.
void Prepare(AdoConnection& connection, const std::string& table, long rows, int columns) {
    {
        AdoRecordset count;
        try {
            count.Open("SELECT COUNT(*) FROM " + table, connection, adOpenStatic);
            AdoVariant value = count.Field(0).Value();
            if (value.vt == VT_I8 && value.llVal == rows)
                return;
        } catch (const AdoComError&) {
        }
    }
    std::printf("creating %s ...\n", table.c_str());
    Run(connection, "DROP TABLE IF EXISTS " + table);
    std::string create = "CREATE TABLE " + table + " (id INT PRIMARY KEY, born DATE, " +
                         "amount DECIMAL(12,2), note TEXT";
    std::string select = "SELECT seq, IF(seq % 13 = 0, NULL, DATE'2000-01-01' + INTERVAL "
                         "seq % 9000 DAY), (seq * 7 % 100000) / 100, "
                         "IF(seq % 50 = 0, REPEAT('long note ', 80), CONCAT('note ', seq))";
    for (int c = 0; c < columns; ++c) {
        const std::string name = "t" + std::to_string(c);
        create += ", " + name + " VARCHAR(" + std::to_string(c % 3 == 0 ? 80 : 30) + ")";
        // Mostly short ASCII, with NULLs, empty strings and text outside Latin-1.
        select += ", CASE WHEN (seq + " + std::to_string(c) + ") % 17 = 0 THEN NULL WHEN (seq + " +
                  std::to_string(c) + ") % 19 = 0 THEN '' WHEN (seq + " + std::to_string(c) +
                  ") % 7 = 0 THEN CONCAT('Müller € 😀 ', seq) ELSE CONCAT('Name ', seq, '-" +
                  std::to_string(c) + "') END";
    }
    Run(connection, create + ") CHARACTER SET utf8mb4");
    Run(connection,
        "INSERT INTO " + table + " " + select + " FROM seq_1_to_" + std::to_string(rows));
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--checksum") == 0) {
        try {
            AdoConnection connection;
            connection.SetMode(AdoConnection::adModeRead);
            connection.Open("Data Source=" + Env("QVX_DSN") + ";User Id=" + Env("QVX_DB_USER") +
                            ";Password=" + Env("QVX_DB_PASSWORD") + ";");
            ChecksumTables(connection, argv[2]);
        } catch (const AdoComError& error) {
            std::fprintf(stderr, "ado_read_bench: %s\n", error.Description().c_str());
            return 1;
        }
        return 0;
    }
    const long rows = argc > 1 ? std::atol(argv[1]) : 100000;
    const int columns = argc > 2 ? std::atoi(argv[2]) : 60;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    const std::string table =
        "ado_read_bench_" + std::to_string(rows) + "_" + std::to_string(columns);
    try {
        AdoConnection admin;
        admin.Open("Data Source=" + Env("QVX_DSN") + ";User Id=" + Env("QVX_DB_ADMIN_USER") +
                   ";Password=" + Env("QVX_DB_ADMIN_PASSWORD") + ";");
        Prepare(admin, table, rows, columns);
        admin.Close();

        AdoConnection connection;
        connection.SetMode(AdoConnection::adModeRead);
        connection.Open("Data Source=" + Env("QVX_DSN") + ";User Id=" + Env("QVX_DB_USER") +
                        ";Password=" + Env("QVX_DB_PASSWORD") + ";");
        double best = 0;
        for (int run = 0; run < runs; ++run) {
            const auto start = std::chrono::steady_clock::now();
            AdoRecordset records;
            records.SetCursorLocation(AdoRecordset::adUseClient);
            records.Open("SELECT * FROM " + table + " ORDER BY id", connection, adOpenStatic);
            const long count = records.RecordCount();
            const long fields = records.FieldCount();
            std::uint64_t hash = 14695981039346656037ull;
            HashRecords(records, hash);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            best = run == 0 || seconds < best ? seconds : best;
            std::printf("run %d: %ld records x %ld fields in %.3f s, checksum %016llx\n", run + 1,
                        count, fields, seconds, static_cast<unsigned long long>(hash));
        }
        std::printf("best: %.3f s\n", best);
    } catch (const AdoComError& error) {
        std::fprintf(stderr, "ado_read_bench: %s\n", error.Description().c_str());
        return 1;
    }
    return 0;
}
