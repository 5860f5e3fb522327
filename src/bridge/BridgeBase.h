// BridgeBase: the Quorvex bridge: its identity, parameters, tests and school list.
//
// The one concrete SISConfig of the program. It sets the identity strings the
// host sees in the version reply and the log header, declares the connection
// and school parameters with their requirements, and answers the framework's
// bridge-specific questions. The database work behind the connection test and
// the school list belongs to the export task; the calls into it are gathered
// in BridgeTask.cpp, which also creates the task.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <memory>

#include "SISConfig.h"

class TaskBase;

class BridgeBase : public SISConfig {
    Q_OBJECT

public:
    //! The connection settings as the task receives them.
    struct ConnectionValues {
        QString dataSource; //!< option "dsn"
        QString folder;     //!< option "masterfolder", "/"-separated, ending in "/"
        QString user;       //!< option "user"
        QString password;   //!< option "pwd", the decoded password
        QString year;       //!< option "year"; never declared, so always empty
    };
    //! One school: number and name.
    using School = QPair<QString, QString>;

    //! Creates the task, sets the identity, declares every parameter and
    //! requirement.
    BridgeBase();
    ~BridgeBase() override;

    //! "connection": a real connection test; "school": the district and school
    //! check; any other group is a bridge problem. Answers with a test line.
    int testGroup(const QString& group, QString& message) override;
    //! No district parameter exists: writes nothing, result 1.
    int districtList(const QString& key) override;
    //! One "school_list" line per school, ordered by the number text.
    int schoolList(const QString& key) override;
    //! No year parameter exists: writes nothing, result 1.
    int yearList(const QString& key) override;
    //! The five setting lines of one "HLSchoolConf" element.
    void bridgeDefaults(const QDomElement& schoolConf) override;
    //! Loads the engine's preference set; a failure is logged as a warning.
    void loadEnginePrefs() override;

    //! Reads the connection options. The data folder gets "/" separators and a
    //! trailing "/" (an empty folder becomes "/"). A folder starting with "."
    //! is refused: the error ("Bridge Problem", "No support for relative
    //! paths: <folder>") is written, `message` holds its text and the result
    //! is false.
    bool readConnectionValues(ConnectionValues& values, QString& message);

    //! Orders schools by their number text byte by byte, as the host expects
    //! ("1", "10", "2"); schools with equal numbers keep their order.
    static void sortSchools(QList<School>& schools);

private:
    void declareConnectionParams();
    void declareSchoolParams();
    void declareRequirements();

    // Calls into the export task (BridgeTask.cpp).

    //! The task object of the process.
    static std::unique_ptr<TaskBase> createTask();
    //! True when the student table of the configured database can be read.
    bool testStudentTable(const ConnectionValues& values);
    //! True when the district and school settings are usable.
    bool validateDistrictAndSchool();
    //! Fills `schools` from the configured database; false on failure.
    bool loadSchoolList(QList<School>& schools, const ConnectionValues& values);
};
