// TestDatabase: the MariaDB database that the integration tests of the data
// access layer work in.
//
// The test command starts a throwaway server and describes it through the
// environment (ODBCINI, QVX_DSN, QVX_DB_SOCKET, QVX_DB_USER, QVX_DB_PASSWORD,
// QVX_DB_ADMIN_USER, QVX_DB_ADMIN_PASSWORD, QVX_DB_CLIENT). Each test
// process creates its own database on that server, readable by the read-only
// account, and appends a data source section for it to $ODBCINI; the database
// is dropped when the process ends. A missing server fails the test.
#pragma once

#include <string>

class TestDatabase {
public:
    //! The database of this process, created on first use. Throws
    //! std::runtime_error (failing the test) when the environment does not
    //! describe a server or the database cannot be created.
    static TestDatabase& Get();

    //! The data source name of the per-process database.
    const std::string& Dsn() const { return dsn_; }
    const std::string& Name() const { return name_; }
    const std::string& User() const { return user_; }
    const std::string& Password() const { return password_; }
    const std::string& AdminUser() const { return adminUser_; }
    const std::string& AdminPassword() const { return adminPassword_; }
    //! "Data Source=<dsn>;User Id=<reader>;Password=<password>;"
    std::string ReaderConnectionString() const;
    //! The same for the admin account.
    std::string AdminConnectionString() const;

    //! Runs SQL statements as admin in the per-process database through the
    //! mariadb client. Throws std::runtime_error when the client fails.
    void Execute(const std::string& sql) const;

    //! Value of an environment variable; throws std::runtime_error naming it
    //! when it is not set.
    static std::string RequireEnv(const char* name);

    //! The source tree: QVX_SOURCE_DIR, else the tree this test was built from.
    static std::string SourceDir();

    ~TestDatabase();

private:
    TestDatabase();

    std::string name_;
    std::string dsn_;
    std::string user_;
    std::string password_;
    std::string adminUser_;
    std::string adminPassword_;
    std::string client_;
};
