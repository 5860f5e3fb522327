// Unit tests of the connection strings per database type and of password masking.
#include "ODBCConnectionString.h"
#include "AdoConnectionString.h"
#include "ODBCDatabaseType.h"
#include "XException.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The folder argument is fixed at "/dbf/"; of the types below, only type 1 shows it, as its data
// source.
std::string Build(int type, const char* source, const char* user, const char* password) {
    return std::string(ODBCConnectionString::Build(type, source, user, password, "/dbf/"));
}

// Type 17 is missing here because it throws. Types 2, 4, 7 and 8 drop user and password, and type
// 8 ignores the source as well, so these strings pin down the output of each type exactly.
TEST(ODBCConnectionString, EveryTypeWithUserAndPassword) {
    const struct {
        int type;
        const char* expected;
    } cases[] = {
        {1, "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/dbf/;Extended Properties=dBASE IV;"},
        {2, "src"},
        {3, "Persist Security Info=False;Data Source=src;Collating Sequence=machine;User "
            "ID=u;Password=p;"},
        {4, "Provider=VFPOLEDB.1;Data Source=src;Collating Sequence=MACHINE"},
        {5, "Provider=MSDASQL;Persist Security Info=False;Data Source=src;User ID=u;Password=p;"},
        {6, "Data Source=src;User Id=u;Password=p;"},
        {7, "Database=src"},
        {8, "DB2OLEDB"},
        {9, "Persist Security Info=False;Data Source=src;User ID=u;Password=p"},
        {10, "DSN=src;UID=u;PWD=p"},
        {11, "Data Source=src;User ID=u;Password=p;Persist Security Info=True;"},
        {12, "Provider=OraOLEDB.Oracle;Data Source=src;User ID=u;Password=p;Persist Security "
             "Info=True;"},
        {13, "Provider=MSDAORA;Data Source=src;User ID=u;Password=p;Persist Security Info=True;"},
        {14, "Provider=Sybase ASE OLE DB Provider;Data source=src;User Id=u;Password=p;"},
        {15, "DSN=src;UID=u;PWD=p;"},
        {16, "DSN=src;UID=u;PWD=p"},
        {18, "DSN=src;UID=u;PWD=p;ISOLATIONLEVEL=1;"},
        {19, "DSN=src;UID=u;PWD=p"},
        {20, "DSN=src;Uid=u;Pwd=p;"},
        {21, "DSN=src;Uid=u;Pwd=p;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(Build(c.type, "src", "u", "p"), c.expected);
    }
}

// Null and empty credentials are handled per type. Type 6 writes both as empty values, type 9
// omits null parts but keeps empty ones, type 10 omits null parts and type 18 omits empty ones.
// Type 5 splits the source at ";" into server and database and trims blanks from each. It leaves
// Password out when the password is empty, and it switches to Trusted_Connection=yes when the user
// is empty or null and the password is null.
TEST(ODBCConnectionString, MissingAndEmptyCredentials) {
    const struct {
        const char* name;
        int type;
        const char* source;
        const char* user;
        const char* password;
        const char* expected;
    } cases[] = {
        {"mysql writes empty parts", 6, "src", "u", "", "Data Source=src;User Id=u;Password=;"},
        {"mysql with null parts", 6, "src", nullptr, nullptr,
         "Data Source=src;User Id=;Password=;"},
        {"access leaves null parts out", 9, "/db", nullptr, nullptr,
         "Persist Security Info=False;Data Source=/db"},
        {"access keeps empty parts", 9, "/db", "", "",
         "Persist Security Info=False;Data "
         "Source=/db;User ID=;Password="},
        {"dsn leaves null parts out", 10, "src", nullptr, nullptr, "DSN=src"},
        {"informix leaves empty parts out", 18, "src", "", "", "DSN=src;ISOLATIONLEVEL=1;"},
        {"sybase ole without user", 14, "src", nullptr, "p",
         "Provider=Sybase ASE OLE DB Provider;Data source=src;Password=p;"},
        {"mssql server and database", 5, "srv; school ", "u", "p",
         "Provider=MSDASQL;Persist Security Info=False;Data Source=srv;Database=school;User "
         "ID=u;Password=p;"},
        {"mssql without password", 5, "srv;school", "u", "",
         "Provider=MSDASQL;Persist Security Info=False;Data Source=srv;Database=school;User ID=u;"},
        {"mssql trusted", 5, "srv; school", "", nullptr,
         "Provider=MSDASQL;Persist Security Info=False;Data "
         "Source=srv;Database=school;Trusted_Connection=yes;"},
        {"mssql server only", 5, "srv", nullptr, nullptr,
         "Provider=MSDASQL;Persist Security Info=False;Data Source=srv;Trusted_Connection=yes;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Build(c.type, c.source, c.user, c.password), c.expected);
    }
}

// Type 0 gets its own message. Types without a connection string get another, including 22, which
// lies past the last type built above.
TEST(ODBCConnectionString, TypesWithoutAConnectionStringThrow) {
    const struct {
        int type;
        const char* message;
    } cases[] = {
        {0, "Can't build connection string for unknown database type."},
        {17, "Database type not yet defined for BuildConnectionString, please define."},
        {22, "Database type not yet defined for BuildConnectionString, please define."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        try {
            Build(c.type, "src", "u", "p");
            // FAIL() only runs when Build returned, so a type that stops throwing is reported
            // instead of passing silently.
            FAIL() << "built";
        } catch (const XException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// From a file, type 1 uses the file itself as its data source and type 4 uses the file's folder
// with SourceType=DBF. Type 3 puts a given password in double quotes followed by an empty ";;"
// entry. Type 9 names the file through Dbq with Uid=Admin, whatever user is given, and turns
// backslashes into forward slashes.
TEST(ODBCConnectionString, FromFile) {
    const struct {
        int type;
        const char* file;
        const char* user;
        const char* password;
        const char* expected;
    } cases[] = {
        {1, "/data/dbf/student.dbf", "", "",
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/dbf/student.dbf;Extended "
         "Properties=dBASE III;"},
        {3, "/data/school.dbc", "u", "p",
         "Provider=VFPOLEDB.1;Data Source=/data/school.dbc;User ID=u;Password=\"p\";;Collating "
         "Sequence=machine"},
        {3, "/data/school.dbc", "", "",
         "Provider=VFPOLEDB.1;Data Source=/data/school.dbc;Collating Sequence=machine"},
        {4, "/data/dbf/student.dbf", "", "",
         "Provider=VFPOLEDB.1;Data Source=/data/dbf/;SourceType=DBF;Collating Sequence=machine"},
        {9, "/data/Student.mdb", "", "",
         "Driver={Microsoft Access Driver (*.mdb)};Dbq=/data/Student.mdb;Uid=Admin;Pwd=;"},
        {9, "\\data\\Student.mdb", "", "s",
         "Driver={Microsoft Access Driver (*.mdb)};Dbq=/data/Student.mdb;Uid=Admin;Pwd=s;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(
            std::string(ODBCConnectionString::BuildFromFile(c.type, c.file, c.user, c.password)),
            c.expected);
    }
    // The MySQL type has no file form, so BuildFromFile throws with its own message.
    try {
        ODBCConnectionString::BuildFromFile(DBTypeMySQL, "/data/x", "", "");
        FAIL() << "built";
    } catch (const XException& e) {
        EXPECT_STREQ(e.what(),
                     "Database type not yet defined for BuildConnectionStringFromFile, please "
                     "define.");
    }
    // Only a part of the message is checked: a path starting with "./" is refused.
    try {
        ODBCConnectionString::BuildFromFile(DBTypeAccess, "./Student.mdb", "", "");
        FAIL() << "relative path accepted";
    } catch (const XException& e) {
        EXPECT_NE(std::string(e.what()).find("No support for relative paths"), std::string::npos);
    }
}

// Values that hold what delimits a connection string come back whole from
// the parser the database layer and the Access reader use, and the masked
// string shows no part of the password.
TEST(ODBCConnectionString, ValuesWithDelimitersSurviveTheRoundTrip) {
    // A value is wrapped in braces when it holds ";", "=", "{" or "}", starts or ends with a
    // blank, or starts with a quote. Inside the braces each "}" is doubled. A blank in the middle
    // alone leaves the value plain.
    const struct {
        const char* name;
        const char* value;
        const char* written;
    } cases[] = {
        {"plain", "zq-xk", "zq-xk"},
        {"semicolon", "zq;xk", "{zq;xk}"},
        {"closing brace doubled", "zq}xk", "{zq}}xk}"},
        {"opening brace", "{zqxk", "{{zqxk}"},
        {"equals sign", "zq=xk", "{zq=xk}"},
        {"blank at the start", " zqxk", "{ zqxk}"},
        {"blank at the end", "zqxk ", "{zqxk }"},
        {"blank inside stays plain", "zq xk", "zq xk"},
        {"leading double quote", "\"zqxk", "{\"zqxk}"},
        {"leading single quote", "'zqxk", "{'zqxk}"},
        {"everything", " z;{q}}=x k ", "{ z;{q}}}}=x k }"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One value serves as source, user and password, so all three positions must be quoted the
        // same way.
        const std::string mysql = Build(DBTypeMySQL, c.value, c.value, c.value);
        EXPECT_EQ(mysql, std::string("Data Source=") + c.written + ";User Id=" + c.written +
                             ";Password=" + c.written + ";");
        const std::string access = std::string(
            ODBCConnectionString::BuildFromFile(DBTypeAccess, "/data/Student.mdb", "", c.value));
        EXPECT_EQ(access, std::string("Driver={Microsoft Access Driver (*.mdb)};Dbq=/data/"
                                      "Student.mdb;Uid=Admin;Pwd=") +
                              c.written + ";");
        // Split must give back each written value as the original text. Driver, Dbq and Uid are
        // skipped because BuildFromFile fixes them. The count shows that no value was split into
        // extra pairs: three for the MySQL string, only Pwd for the file string.
        for (const std::string& text : {mysql, access}) {
            std::size_t values = 0;
            for (const auto& [key, value] : AdoConnectionString::Split(text)) {
                if (key == "Driver" || key == "Dbq" || key == "Uid")
                    continue;
                EXPECT_EQ(value, c.value) << key;
                ++values;
            }
            EXPECT_EQ(values, text == mysql ? 3u : 1u);
        }
        // Every test value contains "zq" and "xk" and the other parts of these strings do not, so
        // finding neither in the masked text means no piece of the password, quoted or not, got
        // through.
        for (const std::string& text : {Build(DBTypeMySQL, "src", "u", c.value), access}) {
            const std::string masked(ODBCConnectionString::MaskPassword(text.c_str()));
            EXPECT_EQ(masked.find("zq"), std::string::npos) << masked;
            EXPECT_EQ(masked.find("xk"), std::string::npos) << masked;
        }
    }
}

// Password and PWD are matched in any letter case. Each value, even an empty one, becomes eight
// asterisks, while the ";" after it stays. A double-quoted value keeps its quotes, and the ";"
// inside them counts as part of the value. Text without such a key comes back unchanged.
TEST(ODBCConnectionString, MaskPasswordHidesEveryPasswordValue) {
    const struct {
        const char* text;
        const char* masked;
    } cases[] = {
        {"Data Source=qvx;User Id=u;Password=secret;",
         "Data Source=qvx;User Id=u;Password=********;"},
        {"DSN=src;UID=bob;PWD=abc", "DSN=src;UID=bob;PWD=********"},
        {"DSN=src;Uid=u;Pwd=ab;", "DSN=src;Uid=u;Pwd=********;"},
        {"Data Source=qvx;User Id=u;Password=;", "Data Source=qvx;User Id=u;Password=********;"},
        {"Password=one;PWD=two", "Password=********;PWD=********"},
        {"Provider=VFPOLEDB.1;Data Source=/d;Password=\"a;b\";;Collating Sequence=machine",
         "Provider=VFPOLEDB.1;Data Source=/d;Password=\"********\";;Collating Sequence=machine"},
        {"Driver={Microsoft Access Driver (*.mdb)};Dbq=/d/Student.mdb;Uid=Admin;Pwd=Secr3t;",
         "Driver={Microsoft Access Driver (*.mdb)};Dbq=/d/Student.mdb;Uid=Admin;Pwd=********;"},
        {"no password here", "no password here"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(std::string(ODBCConnectionString::MaskPassword(c.text)), c.masked);
    }
}

} // namespace
