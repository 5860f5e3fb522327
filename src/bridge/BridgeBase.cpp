// BridgeBase: identity strings, parameter declarations, group tests and list replies.
#include "BridgeBase.h"

#include <QDomElement>
#include <algorithm>

#include "TaskBase.h"

BridgeBase::BridgeBase() {
    // The task is attached before anything else; createTask makes an ExpEngine, and the connection
    // test and school list later reach it through task() with a dynamic_cast.
    attachTask(createTask());

    bridgeTitle_ = "Veltrana Data Extractor for Quorvex";
    bridgeShortName_ = "Quorvex";
    oldShortName_ = "Quorvex";
    bridgeVersion_ = QVX_BRIDGE_VERSION;
    bridgeMinVersion_ = "1.0.8.6";
    bridgeAlias_ = "qvx_de";
    bridgeUserGuideFileName_ = QVX_GUIDE_FILE_NAME;
    bridgeCopyright_ = "2026";

    setupFramework();
    declareConnectionParams();
    declareSchoolParams();
    emit writeLog(LogDebug, "School Params set.", "BridgeBase::BridgeBase");
    declareRequirements();
}

BridgeBase::~BridgeBase() = default;

void BridgeBase::declareConnectionParams() {
    const QString group = "connection";
    addParam(group, "mainheader", "Data Source Name and Login Information", "header", "");
    addParam(group, "dsnheader", "DSN (MySQL Version)", "header", "");
    addParam(group, "dsnlabel",
             "If you are using MySQL, create a DSN and fill in the name below.  Otherwise, leave "
             "the field blank.  Consult the user guide for instructions on creating a MySQL DSN.",
             "label", "");
    addParam(group, "dsn", "DSN Name", "edit", "Name of DSN from existing Data Source");
    addParam(group, "folderheader", "Data Folder (MS Access Version)", "header", "");
    addParam(group, "folderlabel",
             "If you are using MS Access, enter the root folder containing the database files.  "
             "Otherwise, leave this field blank.",
             "label", "");
    addParam(group, "masterfolder", "Data Folder", "folder",
             "Name of Data Folder containing MS Access Quorvex databases");
    addParam(group, "loginheader", "Database Login", "header", "");
    addParam(group, "loginlabel",
             "If you are using MySQL, enter the username and login below.  If you are using MS "
             "Access, just fill in the password used to access Quorvex.",
             "label", "");
    addParam(group, "user", "Username", "edit", "Username corresponding to accessing database");
    addParam(group, "pwdencode", "Password", "password",
             "Password  corresponding to accessing database");
}

void BridgeBase::declareSchoolParams() {
    const QString group = "school";
    addParam(group, "schoolheader", "School Information", "header", "");
    addParam(group, "schoollabel", "Select the number of the school whose records to extract.",
             "label", "");
    addParam(group, "school", "School Number", "school_list",
             "Choose the School or Building number for your school");
}

void BridgeBase::declareRequirements() {
    // A complete school group needs its "school" option and, in addition, a complete connection
    // group.
    addRequiredSet("school", {"school"});
    addRequiredGroup("school", "connection");
    // A MySQL set-up needs a DSN, a user and a password; an MS Access set-up
    // the data folder and a password. The password may come plain or encoded.
    addRequiredSet("connection", {"dsn", "user", "pwd"});
    // Each set is one alternative way to complete the group, so four sets cover the two set-ups
    // times the two password forms.
    addRequiredSet("connection", {"dsn", "user", "pwdencode"});
    addRequiredSet("connection", {"masterfolder", "pwd"});
    addRequiredSet("connection", {"masterfolder", "pwdencode"});
}

bool BridgeBase::readConnectionValues(ConnectionValues& values, QString& message) {
    // The parameters declared above offer only "pwdencode"; "pwd" is read here as the decoded
    // password, and "year" is never declared, so it stays empty.
    values.dataSource = option("dsn");
    values.user = option("user");
    values.password = option("pwd");
    values.year = option("year");

    QString folder = option("masterfolder");
    // For example, "C:\Data\Qx" becomes "C:/Data/Qx/", and an empty folder becomes "/".
    folder.replace('\\', '/');
    // The check runs after the separators are changed, so both ".\data" and "./data" are refused.
    if (folder.startsWith('.')) {
        message = "No support for relative paths: " + folder;
        emit writeError("Bridge Problem", message);
        return false;
    }
    if (!folder.endsWith('/'))
        folder += '/';
    values.folder = folder;
    return true;
}

int BridgeBase::testGroup(const QString& group, QString& message) {
    emit writeProgressIncrement("Beginning test...");
    ConnectionValues values;
    // readConnectionValues has already set `message` and written the error, so the result is
    // returned without a test line.
    if (!readConnectionValues(values, message))
        return 1;

    if (group == "connection") {
        // This is false when the task is not an ExpEngine, or when the engine threw and the
        // exception was logged as an error.
        if (testStudentTable(values)) {
            message = "Connection Successful.";
            emit writeTest("success", group, message);
            return 0;
        }
        message = "Connection Failed.";
        emit writeTest("fail", group, message);
        return 1;
    }
    if (group == "school") {
        // When the task is not an ExpEngine, the check passes.
        if (validateDistrictAndSchool()) {
            message = "District and School Validated.";
            emit writeTest("success", group, message);
            return 0;
        }
        message = "District and School Not Valid.";
        emit writeTest("fail", group, message);
        return 1;
    }
    message = "Group is undefined, there is a problem with the bridge, please report this "
              "problem to Veltrana Support.";
    emit writeError("Group Undefined", message);
    return 1;
}

int BridgeBase::schoolList(const QString& key) {
    ConnectionValues values;
    QString message;
    if (!readConnectionValues(values, message))
        return 1;
    QList<School> schools;
    // Nothing is written for a failed load, even though entries the engine filled before it failed
    // have already been copied into `schools`.
    if (!loadSchoolList(schools, values)) {
        emit writeWarning("Loading Schools Failed",
                          "Loading Schools failed.  Consult the logs to discover what the problem "
                          "is.");
        return 1;
    }
    // The host gets the lines in sorted order, whatever order the database returned the schools
    // in.
    sortSchools(schools);
    for (const School& school : std::as_const(schools))
        emit writeList("school_list", key, school.first, school.second);
    return 0;
}

void BridgeBase::sortSchools(QList<School>& schools) {
    // The number texts compare as signed bytes of their Latin-1 form.
    std::stable_sort(schools.begin(), schools.end(), [](const School& a, const School& b) {
        // toLatin1 turns characters outside Latin-1 into "?", so differently named numbers can
        // compare equal.
        const QByteArray left = a.first.toLatin1();
        const QByteArray right = b.first.toLatin1();
        const qsizetype common = std::min(left.size(), right.size());
        for (qsizetype i = 0; i < common; ++i) {
            // Because the bytes are signed, Latin-1 bytes of 0x80 and above are negative and sort
            // before every ASCII character.
            const auto l = static_cast<signed char>(left.at(i));
            const auto r = static_cast<signed char>(right.at(i));
            if (l != r)
                return l < r;
        }
        // When one text is a prefix of the other, the shorter comes first: "1" against "10" shares
        // one byte, so "1" < "10", while "10" < "2" because '1' < '2'.
        return left.size() < right.size();
    });
}

int BridgeBase::districtList(const QString&) {
    // Result 1 with no list line is the only answer, since no district parameter is declared.
    return 1;
}

int BridgeBase::yearList(const QString&) {
    return 1;
}

void BridgeBase::bridgeDefaults(const QDomElement& schoolConf) {
    // A missing attribute gives an empty value, so each of the five settings is always sent, even
    // when it is empty.
    emit writeSettingIncrement("setting", "default", "path",
                               schoolConf.attribute("SISImportFolder", ""));
    emit writeSettingIncrement("setting", "connection", "dsn", schoolConf.attribute("SISDSN", ""));
    emit writeSettingIncrement("setting", "connection", "user",
                               schoolConf.attribute("SISUserName", ""));
    // The stored password goes to "pwdencode", the encoded form, and not to "pwd".
    emit writeSettingIncrement("setting", "connection", "pwdencode",
                               schoolConf.attribute("SISPassword", ""));
    emit writeSettingIncrement("setting", "school", "school",
                               schoolConf.attribute("SchoolNumber", ""));
}
