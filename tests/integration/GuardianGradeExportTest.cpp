// Guardian, guardian phone, grade and grade comment exports of a run.
//
// The tests load one copy of the small sample school, add the rows that
// show a rule (their keys lie outside the sample's ranges) and run the
// bridge against it.
#include "BridgeHarness.h"

#include <QCoreApplication>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace harness;

// Readable texts in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << text.toStdString();
}
QT_END_NAMESPACE

namespace {

// Every test shares one copy of the sample school, held in the static members and loaded once per
// suite. Each test gets its own fixture object and so a fresh temporary folder. Rows a test
// inserts stay in the shared database for later tests, so inserted keys must not collide with
// those of other tests. A renamed column must be put back, which RenamedColumn does.
class GuardianGradeExport : public ::testing::Test {
protected:
    // Runs once, before any test. Without a server it returns early and `loaded` stays false, so
    // SetUp fails each test instead of the suite crashing.
    static void SetUpTestSuite() {
        if (!HaveServer())
            return;
        // The process id makes the database and DSN names unique, so two runs of the suite against
        // one server do not share a copy.
        const QString suffix = QString::number(QCoreApplication::applicationPid());
        database = "qvx_gg_" + suffix;
        dsn = "QvxGuardianGrade" + suffix;
        loaded = LoadSchoolCopy(database, dsn);
    }
    static void TearDownTestSuite() {
        // The drop happens only when the load succeeded, so a failed load never drops a database
        // of that name.
        if (loaded)
            DropDatabase(database);
    }

    // A fatal assertion here skips the test body. The school year is read per test and substituted
    // by Change and by the table names the tests build.
    void SetUp() override {
        ASSERT_TRUE(HaveServer());
        ASSERT_TRUE(loaded) << "the sample school could not be loaded";
        ASSERT_TRUE(temp.isValid());
        year = SchoolYear();
    }

    //! Runs statements on the test's school; "@" stands for the school year.
    void Change(QString statements) {
        // Every "@" is replaced, for example "ReportCard@" becomes "ReportCard" plus the year. A
        // statement therefore cannot carry a literal "@".
        statements.replace("@", year);
        QString error;
        // Inside a void helper, a fatal assertion returns only from Change, not from the calling
        // test.
        ASSERT_TRUE(Exec(database, statements, &error)) << error.toStdString();
    }

    void RunBridge(const QStringList& extra = {}) {
        // Each run writes into the same import folder, so a second call in one test replaces the
        // files the first wrote. Extra options, such as an inactive cutoff, are appended after the
        // fixed ones.
        const BridgeResult result =
            harness::Run(QStringList{"run", "--demo", "--path=" + ImportFolder(), "--dsn=" + dsn,
                                     "--user=" + Env("QVX_DB_USER"),
                                     "--pwd=" + Env("QVX_DB_PASSWORD"), "--school=12"} +
                         extra);
        // On a nonzero exit, both output streams are printed to show why the bridge failed.
        ASSERT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
    }

    //! Sets every comment code of the course's cards to 0, Quorvex's "no
    //! comment".
    void ZeroCommentCodes(const QString& course) {
        QStringList codes;
        // This builds 20 assignments, T1ComID1 = 0 through T10ComID2 = 0, covering both comment
        // codes of terms 1 to 10.
        for (int n = 1; n <= 10; ++n)
            codes << QString("T%1ComID1 = 0").arg(n) << QString("T%1ComID2 = 0").arg(n);
        Change("UPDATE ReportCard@ SET " + codes.join(", ") + " WHERE CrsNum = '" + course + "';");
    }

    QString ImportFolder() const { return temp.path() + "/import"; }

    // Each line is split on TAB with empty parts kept. A line ending in a TAB still counts its
    // empty last field, which ExpectColumnCount relies on.
    QList<QStringList> Rows(const QString& file) const {
        QList<QStringList> rows;
        for (const QString& row : FileRows(ImportFolder() + "/" + file))
            rows.append(row.split('\t'));
        return rows;
    }

    //! The column line that the master gives the table titled title.
    QStringList Header(const QString& title) const {
        const QString master = ReadFile(ImportFolder() + "/Quorvex.HDE");
        const QString marker = "// " + title + "\r\n";
        // Only the first "// title" line of the master counts. A missing title gives an empty
        // header, which ExpectColumnCount reports as a failure.
        const qsizetype at = master.indexOf(marker);
        if (at < 0)
            return {};
        const qsizetype start = at + marker.size();
        return master.mid(start, master.indexOf("\r\n", start) - start).split('\t');
    }

    //! Every row has exactly as many fields as the table's header.
    void ExpectColumnCount(const QString& title, const QString& file) const {
        const QStringList header = Header(title);
        // An empty header fails here, so that a missing table cannot pass with zero rows compared.
        ASSERT_FALSE(header.isEmpty()) << title.toStdString();
        // The assertion stops at the first row of the wrong width, giving one message rather than
        // one per row.
        for (const QStringList& row : Rows(file))
            ASSERT_EQ(row.size(), header.size())
                << file.toStdString() << ": " << row.join('|').toStdString();
    }

    // These members are static because the database outlives the tests. `temp` and `year` belong
    // to each test.
    static QString database;
    static QString dsn;
    static bool loaded;
    QTemporaryDir temp;
    QString year;
};

QString GuardianGradeExport::database;
QString GuardianGradeExport::dsn;
bool GuardianGradeExport::loaded = false;

//! Renames a column for the life of the object, so that later tests see the
//! school unchanged.
class RenamedColumn {
public:
    // The rename is attempted at construction. Its success and error text are kept for the test to
    // assert on.
    RenamedColumn(QString database, QString table, QString from, QString to)
        : database(std::move(database)), table(std::move(table)), from(std::move(from)),
          to(std::move(to)) {
        // The parameters have already been moved into the members, so `this->` is needed to read
        // the members rather than the emptied parameters.
        renamed = Exec(this->database, Statement(this->from, this->to), &error);
    }
    // The column is renamed back at scope exit, also when an assertion ends the test early. A
    // failure of the restoring statement is not reported.
    ~RenamedColumn() {
        if (renamed)
            Exec(database, Statement(to, from));
    }
    bool renamed = false;
    QString error;

private:
    QString Statement(const QString& a, const QString& b) const {
        return "ALTER TABLE " + table + " RENAME COLUMN " + a + " TO " + b;
    }
    QString database, table, from, to;
};

// This is the full guardian column list. MissingRelationLeavesOutRelationshipAndType removes two
// entries from it to get its expected header.
const QStringList GuardianHeader = {
    "ConStdRef",    "ConKey",       "ConRelationship", "ConType",         "ConSalutation",
    "ConFirstName", "ConLastName",  "ConAddress1",     "ConAddress2",     "ConCity",
    "ConState",     "ConCountry",   "ConZip",          "ConMailAddress1", "ConMailAddress2",
    "ConMailCity",  "ConMailState", "ConMailCountry",  "ConMailZip",      "ConEmail",
    "ConPickup",    "ConNotes"};

//! Student and guardian of each row.
QSet<QString> Links(const QList<QStringList>& rows) {
    // The result is a set, so duplicate rows collapse. Callers compare row counts separately.
    QSet<QString> links;
    for (const QStringList& row : rows)
        links.insert(row.value(0) + "/" + row.value(1));
    return links;
}

} // namespace

TEST_F(GuardianGradeExport, GuardiansOfIncludedStudentsWithTheirRelationship) {
    RunBridge();
    EXPECT_EQ(Header("Student Guardians"), GuardianHeader);
    ExpectColumnCount("Student Guardians", "StudentCon.hef");
    EXPECT_TRUE(ReadFile(ImportFolder() + "/Quorvex.HDE")
                    .contains("#customcomfield \"Email\" \"Email\" \"email\""));

    const QList<QStringList> rows = Rows("StudentCon.hef");
    // The expected links are those whose student is active and whose guardian exists in the
    // Guardian table.
    const QStringList links =
        Sql(database, "SELECT CONCAT(SC.SystemID, '/', SC.GrdID) FROM StuGrd" + year +
                          " SC, Student" + year + " S, Guardian" + year +
                          " C WHERE S.SystemID = SC.SystemID AND SC.GrdID = C.GrdID AND "
                          "S.IsActive = 'true'");
    // The link list must not be empty, otherwise the set comparison below would pass on two empty
    // sets.
    ASSERT_FALSE(links.isEmpty());
    EXPECT_EQ(Links(rows), QSet<QString>(links.begin(), links.end()));
    // The set equality and the equal count together rule out duplicated rows.
    EXPECT_EQ(rows.size(), links.size());

    // Guardian 5001 is linked to 1001, 1002 and the inactive 1003; 5003's
    // relation code AU is not in the Relationship table.
    const struct {
        const char* link;
        const char* relationship;
    } cases[] = {{"1001/5001", "Mother"}, {"1002/5001", "Stepparent"}, {"1001/5003", "AU"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        bool found = false;
        for (const QStringList& row : rows) {
            if (row.value(0) + "/" + row.value(1) != c.link)
                continue;
            found = true;
            EXPECT_EQ(row.value(2), c.relationship);
        }
        EXPECT_TRUE(found);
    }
    // Student 1003 is inactive, so its link is left out when no cutoff is given.
    EXPECT_FALSE(Links(rows).contains("1003/5001"));
    for (const QStringList& row : rows)
        ASSERT_EQ(row.value(3), "Contact");

    // With an inactive cutoff the inactive student's links are exported too.
    RunBridge({"--inactivedate=01/01/2000"});
    EXPECT_TRUE(Links(Rows("StudentCon.hef")).contains("1003/5001"));
    EXPECT_TRUE(Links(Rows("StudentConPhone.hef")).contains("1003/5001"));
}

TEST_F(GuardianGradeExport, MissingRelationLeavesOutRelationshipAndType) {
    // With Relation renamed, the bridge finds no Relation column and drops both columns that
    // depend on it.
    RenamedColumn renamed(database, "StuGrd" + year, "Relation", "RelationOld");
    ASSERT_TRUE(renamed.renamed) << renamed.error.toStdString();
    RunBridge();

    QStringList header = GuardianHeader;
    header.removeAll("ConRelationship");
    header.removeAll("ConType");
    EXPECT_EQ(Header("Student Guardians"), header);
    ExpectColumnCount("Student Guardians", "StudentCon.hef");
    // The later columns move left: the salutation is now the third field.
    const QStringList title =
        Sql(database, "SELECT GrdTitle FROM Guardian" + year + " WHERE GrdID = 5001");
    ASSERT_EQ(title.size(), 1);
    bool found = false;
    for (const QStringList& row : Rows("StudentCon.hef")) {
        if (row.value(0) == "1001" && row.value(1) == "5001") {
            found = true;
            // With two columns gone, field 2 holds the salutation, which is compared with the
            // guardian's GrdTitle.
            EXPECT_EQ(row.value(2), title.first()) << row.join('|').toStdString();
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(GuardianGradeExport, PhoneValueJoinsPrefixNumberAndExtension) {
    // Guardian 5901 of the active 1001 and 1002 and the inactive 1003.
    Change("INSERT INTO Guardian@ (GrdID, GrdTitle, GrdFName, GrdLName) VALUES "
           "(5901, 'Dr.', 'Ada', 'Phoneworth');"
           "INSERT INTO StuGrd@ (SystemID, GrdID, Relation) VALUES "
           "(1001, 5901, 'GU'), (1002, 5901, 'OT'), (1003, 5901, 'GU');"
           "INSERT INTO GrdPhone@ (GrdID, PhoneDesc, PhonePre, PhoneNum, PhoneExt) VALUES "
           "(5901, 'Home', '(508)', '555-1234', '12'),"
           "(5901, 'Cell', '(508)', '555-1234', ''),"
           "(5901, 'Work', '', '', '12'),"
           "(5901, 'Fax', NULL, '555-0000', NULL),"
           "(5901, 'Pager', ' (617) ', ' 555-9999 ', '  7 '),"
           "(5901, 'Broken', '', '555\\r\\n1111', ''),"
           "(5901, 'None', NULL, NULL, NULL);");
    RunBridge();

    EXPECT_EQ(Header("Student Guardian Phones"),
              (QStringList{"ConStdRef", "ConKey", "ConComKind", "ConComValType", "ConComValue"}));
    ExpectColumnCount("Student Guardian Phones", "StudentConPhone.hef");

    // Each part is trimmed and the parts are joined. The prefix is placed directly before the
    // number, and " x" is added before a non-empty extension. For example, " (617) ", " 555-9999 "
    // and "  7 " give "(617)555-9999 x7". An extension alone gives just "12", and all-NULL parts
    // still give a row with an empty value.
    const QMap<QString, QString> expected = {
        {"Home", "(508)555-1234 x12"},
        {"Cell", "(508)555-1234"},
        {"Work", "12"},
        {"Fax", "555-0000"},
        {"Pager", "(617)555-9999 x7"},
        // A line break inside the number must not split the row.
        {"Broken", "555  1111"},
        {"None", ""}};
    QMap<QString, QMap<QString, QString>> byStudent;
    for (const QStringList& row : Rows("StudentConPhone.hef")) {
        ASSERT_EQ(row.value(3), "phone");
        if (row.value(1) == "5901")
            byStudent[row.value(0)].insert(row.value(2), row.value(4));
    }
    // Every phone once for each included student linked to the guardian.
    EXPECT_EQ(byStudent.keys(), (QStringList{"1001", "1002"}));
    EXPECT_EQ(byStudent.value("1001"), expected);
    EXPECT_EQ(byStudent.value("1002"), expected);

    // The showcase guardian's three phones reach each of its students.
    int showcase = 0;
    for (const QStringList& row : Rows("StudentConPhone.hef"))
        showcase += row.value(0) == "1001" && row.value(1) == "5001";
    EXPECT_EQ(showcase, 3);
}

TEST_F(GuardianGradeExport, ReportCardExpandsIntoGradeLines) {
    // QG01: marks, comments and attendance in terms 1, 3 and 10, semester
    // and final grades, a comment code left NULL and an attendance of 0.
    // QG02: a card with nothing in it. QG03: a card of the inactive 1003.
    Change("INSERT INTO ReportCard@ (SystemID, Section, CrsNum, Term3, Term10, Sem1Gr, Sem2Gr, "
           "FinalGr, T1ClassAtt, T10ClassAtt) VALUES "
           "(1002, 'Q1', 'QG01', 'B+', 'P', 'A', 'A-', 'A+', 0, 3),"
           "(1002, 'Q2', 'QG02', NULL, NULL, NULL, NULL, NULL, NULL, NULL);"
           "INSERT INTO ReportCard@ (SystemID, Section, CrsNum, Term1) VALUES "
           "(1003, 'Q3', 'QG03', 'A');");
    // All comment codes are zeroed so that only the codes set on the next line produce comment
    // lines. Code 0 gives no line.
    ZeroCommentCodes("QG01");
    ZeroCommentCodes("QG02");
    ZeroCommentCodes("QG03");
    // A NULL code still gives a comment line, with the bare prefix "C-". Code 12 gives "C-12".
    Change("UPDATE ReportCard@ SET T1ComID2 = NULL, T3ComID1 = 12 WHERE CrsNum = 'QG01';");
    RunBridge();

    EXPECT_EQ(Header("Grades"), (QStringList{"GrdStdRef", "GrdSecRef", "GrdCrsRef", "GrdBinRef",
                                             "GrdKind", "GrdValue"}));
    ExpectColumnCount("Grades", "StudentGrades.hef");

    QStringList card;
    for (const QString& line : FileRows(ImportFolder() + "/StudentGrades.hef")) {
        const QString course = line.section('\t', 2, 2);
        if (course == "QG01" || course == "QG02" || course == "QG03")
            card.append(line);
    }
    // Lines appear in term order, with the mark, then comments, then attendance within a term. The
    // attendance of 0 in term 1 still gives an "Abs" line. QG02 gives nothing, and QG03 is missing
    // because 1003 is inactive.
    EXPECT_EQ(card, (QStringList{
                        "1002\tQG01-Q1\tQG01\t1\tCom2\tC-",
                        "1002\tQG01-Q1\tQG01\t1\tAbs\t0",
                        "1002\tQG01-Q1\tQG01\t3\tMark\tB+",
                        "1002\tQG01-Q1\tQG01\t3\tCom1\tC-12",
                        "1002\tQG01-Q1\tQG01\t10\tMark\tP",
                        "1002\tQG01-Q1\tQG01\t10\tAbs\t3",
                    }));

    // Only included students have grade lines; every comment line names a
    // comment of GradeComments.hef, whose keys are the codes with "C-".
    const QStringList active =
        Sql(database, "SELECT SystemID FROM Student" + year + " WHERE IsActive = 'true'");
    const QSet<QString> included(active.begin(), active.end());
    QSet<QString> commentKeys;
    for (const QStringList& row : Rows("GradeComments.hef"))
        commentKeys.insert(row.value(0));
    // Comment keys are ComID prefixed with "C-". Set equality means each GrComment row appears
    // once.
    const QStringList codes = Sql(database, "SELECT CONCAT('C-', ComID) FROM GrComment" + year);
    EXPECT_EQ(commentKeys, QSet<QString>(codes.begin(), codes.end()));
    ExpectColumnCount("Grade Comments", "GradeComments.hef");
    int comments = 0;
    for (const QStringList& row : Rows("StudentGrades.hef")) {
        ASSERT_TRUE(included.contains(row.value(0))) << row.join('|').toStdString();
        const QString kind = row.value(4);
        // The bare "C-" written for a NULL code names no comment, so it is left out of the key
        // check.
        if ((kind == "Com1" || kind == "Com2") && row.value(5) != "C-") {
            ++comments;
            EXPECT_TRUE(commentKeys.contains(row.value(5))) << row.join('|').toStdString();
        }
        EXPECT_NE(row.value(5), "C-0");
    }
    EXPECT_GT(comments, 0);

    const QStringList comment =
        Sql(database, "SELECT Comment FROM GrComment" + year + " WHERE ComID = 12");
    ASSERT_EQ(comment.size(), 1);
    // A comment row holds the key, the bare code and the comment text, in that order.
    EXPECT_TRUE(Rows("GradeComments.hef").contains(QStringList{"C-12", "12", comment.first()}));
}

TEST_F(GuardianGradeExport, MissingCommentFieldWritesNoCommentLines) {
    Change("INSERT INTO ReportCard@ (SystemID, Section, CrsNum, Term5) VALUES "
           "(1002, 'Q5', 'QG05', 'C');");
    ZeroCommentCodes("QG05");
    Change("UPDATE ReportCard@ SET T5ComID2 = 7 WHERE CrsNum = 'QG05';");
    // Removing T5ComID1 leaves term 5 without a first comment column. Only the Com2 code 7 set
    // above remains.
    RenamedColumn renamed(database, "ReportCard" + year, "T5ComID1", "T5ComID1Old");
    ASSERT_TRUE(renamed.renamed) << renamed.error.toStdString();
    RunBridge();

    QStringList card;
    int termFiveFirstComments = 0;
    for (const QStringList& row : Rows("StudentGrades.hef")) {
        if (row.value(1) == "QG05-Q5")
            card.append(row.mid(3).join(' '));
        // The bool adds 1 for every term-5 Com1 line in any card, which must total 0.
        termFiveFirstComments += row.value(3) == "5" && row.value(4) == "Com1";
    }
    EXPECT_EQ(card, (QStringList{"5 Mark C", "5 Com2 C-7"}));
    EXPECT_EQ(termFiveFirstComments, 0);
}
