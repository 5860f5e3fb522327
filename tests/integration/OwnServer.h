// OwnServer: a MariaDB server of a test's own, which the test may kill.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

class QProcess;

namespace harness {

//! A MariaDB server of the test's own, loaded with the small sample school,
//! that the test may kill. Started with scripts/mariadb.sh in a temporary
//! folder and reached through a data source of its own; stopped and removed
//! with the object.
class OwnServer {
public:
    //! The data source is named dsn made unique to the test process: the
    //! sections of earlier runs stay in $ODBCINI, and the first one of a name
    //! would win.
    explicit OwnServer(const QString& dsn);
    ~OwnServer();
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    //! Starts the server, loads the school and adds the data source; fails
    //! the test on any error.
    bool Start();

    //! Runs statements on the school as the admin; fails the test when the
    //! client fails.
    bool Exec(const QString& statements);
    //! What the last Exec printed.
    const QString& Output() const { return output_; }
    //! The rows of a query, TAB-separated, no header.
    QStringList Sql(const QString& query);

    //! The admin client's command line.
    QStringList Client() const;

    //! Kills the server process at once, as a crash or a power cut would,
    //! and waits until it is gone.
    void Kill() const;

    //! Stops the server process (SIGSTOP): the system still accepts
    //! connections on its socket, but nothing comes back, as when a network
    //! drops packets. Thaw or the destructor lets it go on.
    void Freeze() const;
    //! Lets a frozen server go on (SIGCONT).
    void Thaw() const;

    //! Makes the staff query of school year year slow: every staff record
    //! two hundred times, each row costing the server a few milliseconds, so
    //! its rows stream for seconds. Fails the test when the client fails.
    bool SlowStaffQuery(const QString& year);

    //! Waits while bridge runs (at most four minutes) until the reader
    //! account runs a statement whose text is LIKE pattern; true when seen.
    bool WaitForStatement(QProcess& bridge, const QString& pattern);

    QString Dsn() const { return dsn_; }

private:
    //! The server's process id, 0 when it has none.
    pid_t Pid() const;

    QTemporaryDir folder_{"/tmp/qvx-own-db-XXXXXX"};
    QString dsn_;
    QString output_;
};

} // namespace harness
