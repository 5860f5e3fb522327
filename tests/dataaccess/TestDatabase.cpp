// TestDatabase: a per-process database on the test server.
#include "TestDatabase.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

// RequireEnv throws when the variable is unset or empty, so a half-described server fails before
// any SQL runs.
std::string TestDatabase::RequireEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        throw std::runtime_error(std::string("the test database server is not described: ") + name +
                                 " is not set (run the tests through scripts/test.sh, or "
                                 "start scripts/mariadb.sh and source its env file)");
    return value;
}

// The QVX_TEST_SOURCE_DIR set at build time is used when QVX_SOURCE_DIR is unset or empty.
std::string TestDatabase::SourceDir() {
    const char* value = std::getenv("QVX_SOURCE_DIR");
    return value != nullptr && *value != '\0' ? value : QVX_TEST_SOURCE_DIR;
}

TestDatabase& TestDatabase::Get() {
    // The database is built on the first Get and dropped at process exit. If the constructor
    // throws, the next Get tries again.
    static TestDatabase database;
    return database;
}

TestDatabase::TestDatabase() {
    const std::string odbcIni = RequireEnv("ODBCINI");
    const std::string socket = RequireEnv("QVX_DB_SOCKET");
    user_ = RequireEnv("QVX_DB_USER");
    password_ = RequireEnv("QVX_DB_PASSWORD");
    adminUser_ = RequireEnv("QVX_DB_ADMIN_USER");
    adminPassword_ = RequireEnv("QVX_DB_ADMIN_PASSWORD");
    client_ = RequireEnv("QVX_DB_CLIENT");
    // The process id plus the low six digits of the clock count keep names apart between runs on
    // one server.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count() % 1000000;
    name_ = "dax_" + std::to_string(getpid()) + "_" + std::to_string(stamp);
    dsn_ = "Dax_" + name_;

    // The admin client creates the database and grants the reader only SELECT, fed through the
    // client's standard input.
    std::string create = "CREATE DATABASE `" + name_ +
                         "` CHARACTER SET utf8mb4;\nGRANT SELECT ON `" + name_ + "`.* TO '" +
                         user_ + "'@'localhost';\n";
    FILE* pipe = popen((client_ + " 2>&1").c_str(), "w");
    if (pipe == nullptr)
        throw std::runtime_error("cannot start the mariadb client: " + client_);
    std::fwrite(create.data(), 1, create.size(), pipe);
    // pclose returns the client's exit status, so any failure of the statements ends up here.
    if (pclose(pipe) != 0)
        throw std::runtime_error("cannot create the test database " + name_ + " with " + client_);

    // The appended section lets the connection strings' Data Source resolve. The destructor does
    // not remove it.
    std::ofstream ini(odbcIni, std::ios::app);
    ini << "\n[" << dsn_ << "]\nDriver=MariaDB Unicode\nSocket=" << socket << "\nDatabase=" << name_
        << "\n";
    if (!ini.flush())
        throw std::runtime_error("cannot append a data source to " + odbcIni);
}

TestDatabase::~TestDatabase() {
    const std::string drop = "DROP DATABASE IF EXISTS `" + name_ + "`;\n";
    // Errors are ignored here so that cleanup at exit cannot throw.
    if (FILE* pipe = popen((client_ + " >/dev/null 2>&1").c_str(), "w")) {
        std::fwrite(drop.data(), 1, drop.size(), pipe);
        pclose(pipe);
    }
}

std::string TestDatabase::ReaderConnectionString() const {
    return "Data Source=" + dsn_ + ";User Id=" + user_ + ";Password=" + password_ + ";";
}

std::string TestDatabase::AdminConnectionString() const {
    return "Data Source=" + dsn_ + ";User Id=" + adminUser_ + ";Password=" + adminPassword_ + ";";
}

void TestDatabase::Execute(const std::string& sql) const {
    // The utf8mb4 client character set passes the SQL's non-ASCII text unchanged. A failure throws
    // with the full SQL in the message.
    FILE* pipe = popen(
        (client_ + " --default-character-set=utf8mb4 --database=" + name_ + " 2>&1").c_str(), "w");
    if (pipe == nullptr)
        throw std::runtime_error("cannot start the mariadb client: " + client_);
    std::fwrite(sql.data(), 1, sql.size(), pipe);
    if (pclose(pipe) != 0)
        throw std::runtime_error("the mariadb client failed on: " + sql);
}
