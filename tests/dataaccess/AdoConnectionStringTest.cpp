// Unit tests of the translation of connection strings for the ODBC driver manager.
#include "AdoConnectionString.h"
#include "AdoComError.h"

#include <gtest/gtest.h>

namespace {

struct Translation {
    const char* name;
    const char* input;
    const char* odbc;
    const char* password;
};

// Parse reads keys in any case and maps the data source, user and password keys to DSN, UID and
// PWD. It ends every pair with a semicolon and puts braces round a password holding a semicolon.
// Password returns the value without quotes or braces, with a doubled closing brace read as one.
TEST(AdoConnectionString, TranslatesTheFormsTheDataAccessWrites) {
    const Translation cases[] = {
        {"mysql form", "Data Source=Qvx;User Id=u;Password=p;", "DSN=Qvx;UID=u;PWD=p;", "p"},
        {"mysql form, empty password", "Data Source=Qvx;User Id=u;Password=;",
         "DSN=Qvx;UID=u;PWD=;", ""},
        {"dsn form without closing semicolon", "DSN=Qvx;UID=u;PWD=p", "DSN=Qvx;UID=u;PWD=p;", "p"},
        {"keys in any case", "data source=Qvx;USER ID=u;password=p", "DSN=Qvx;UID=u;PWD=p;", "p"},
        {"msdasql keeps its database",
         "Provider=MSDASQL;Persist Security Info=False;Data Source=srv;Database=school;User "
         "ID=u;Password=p;",
         "DSN=srv;UID=u;PWD=p;Database=school;", "p"},
        {"dsn with options kept", "DSN=Qvx;UID=u;PWD=p;ISOLATIONLEVEL=1;",
         "DSN=Qvx;UID=u;PWD=p;ISOLATIONLEVEL=1;", "p"},
        {"quoted password with semicolon", "DSN=Qvx;UID=u;Password=\"a;b\";",
         "DSN=Qvx;UID=u;PWD={a;b};", "a;b"},
        {"braced password with doubled brace", "DSN=Qvx;PWD={x}}y};", "DSN=Qvx;PWD={x}}y};", "x}y"},
        {"first of two passwords wins", "DSN=Qvx;PWD=one;Password=two", "DSN=Qvx;PWD=one;", "one"},
        {"registered driver", "Driver={MariaDB Unicode};Socket=/tmp/s;Database=qvx",
         "DRIVER={MariaDB Unicode};Socket=/tmp/s;Database=qvx;", ""},
    };
    // In the MSDASQL form, Provider and Persist Security Info are dropped and Database follows the
    // login. When a password key appears twice, only the first value is kept. A Driver key becomes
    // DRIVER with its braces, and a string without a password gives an empty one.
    for (const Translation& c : cases) {
        SCOPED_TRACE(c.name);
        const AdoConnectionString parsed = AdoConnectionString::Parse(c.input);
        EXPECT_EQ(parsed.OdbcString(), c.odbc);
        EXPECT_EQ(parsed.Password(), c.password);
    }
}

// What a plain ODBC login (data source, user, password) can carry alone, and
// the values it would carry, braces and blanks as given.
TEST(AdoConnectionString, TellsWhenTheStringIsOnlyALogin) {
    // Only the data-source-and-login strings report LoginOnly. The MSDASQL form with a database
    // and the driver string both report false, yet User and Password still return their values.
    // Blanks inside braces are kept, and }} reads as one brace.
    const struct {
        const char* input;
        bool loginOnly;
        const char* user;
        const char* password;
    } cases[] = {
        {"Data Source=Qvx;User Id={ u };Password={ p;}} };", true, " u ", " p;} "},
        {"DSN=Qvx", true, "", ""},
        {"Provider=MSDASQL;Data Source=srv;Database=school;User ID=u;Password=p;", false, "u", "p"},
        {"Driver={MariaDB Unicode};UID=u;PWD=p", false, "u", "p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const AdoConnectionString parsed = AdoConnectionString::Parse(c.input);
        EXPECT_EQ(parsed.LoginOnly(), c.loginOnly);
        EXPECT_EQ(parsed.User(), c.user);
        EXPECT_EQ(parsed.Password(), c.password);
    }
}

struct Refusal {
    const char* input;
    AdoHResult hresult;
    const char* named;
};

// The named providers and the driver in the first four cases are refused with
// ADO_E_PROVIDER_NOT_FOUND, and the refused name appears in quotes in the description. A string
// with no data source at all, even an empty one, gets ADO_E_FAIL. No description may repeat the
// password text of its input.
TEST(AdoConnectionString, RefusesWindowsOnlyProvidersByName) {
    const Refusal cases[] = {
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data;Extended Properties=dBASE IV;",
         ADO_E_PROVIDER_NOT_FOUND, "\"Microsoft.Jet.OLEDB.4.0\""},
        {"Provider=VFPOLEDB.1;Data Source=/data/x.dbc;Password=\"s3cret\";",
         ADO_E_PROVIDER_NOT_FOUND, "\"VFPOLEDB.1\""},
        {"Provider=OraOLEDB.Oracle;Data Source=ora;User ID=u;Password=s3cret;",
         ADO_E_PROVIDER_NOT_FOUND, "\"OraOLEDB.Oracle\""},
        {"Driver={Microsoft Access Driver (*.mdb)};Dbq=/data/school.mdb;Uid=Admin;Pwd=s3cret;",
         ADO_E_PROVIDER_NOT_FOUND, "\"Microsoft Access Driver (*.mdb)\""},
        {"Database=/data/cache.db", ADO_E_FAIL, "no ODBC data source"},
        {"DB2OLEDB", ADO_E_FAIL, "no ODBC data source"},
        {"", ADO_E_FAIL, "no ODBC data source"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.input);
        try {
            AdoConnectionString::Parse(c.input);
            // Reaching this line means Parse returned, which every case forbids.
            FAIL() << "accepted";
        } catch (const AdoComError& error) {
            EXPECT_EQ(error.Error(), c.hresult);
            EXPECT_NE(error.Description().find(c.named), std::string::npos) << error.Description();
            EXPECT_EQ(error.Description().find("s3cret"), std::string::npos);
        }
    }
}

// MaskSecret replaces each occurrence of the given secret with eight asterisks. It also masks the
// value of any key whose name ends in a password name, keeping the braces or quotes around the
// value and the text after its end. With secret "aa", the text "aaaa" holds two occurrences and so
// becomes sixteen asterisks.
TEST(AdoConnectionString, MaskSecretHidesThePasswordWhereverItAppears) {
    const struct {
        const char* text;
        const char* secret;
        const char* masked;
    } cases[] = {
        {"Access denied for 'u' with hunter2", "hunter2", "Access denied for 'u' with ********"},
        {"DSN=Qvx;UID=u;PWD=hunter2;X=1", "", "DSN=Qvx;UID=u;PWD=********;X=1"},
        // The mask does not tell a long password from a short or empty one.
        {"password=abc;x and Pwd=de", "", "password=********;x and Pwd=********"},
        {"DSN=Qvx;PWD=;UID=u", "", "DSN=Qvx;PWD=********;UID=u"},
        {"aaaa", "aa", "****************"},
        // Values that hold ";" in braces or quotes, keys with blanks and any
        // key ending in a password name.
        {"DSN=Qvx;PWD={a;b}}c};UID=u", "", "DSN=Qvx;PWD={********};UID=u"},
        {"Password=\"a;b\";;Collating Sequence=machine", "",
         "Password=\"********\";;Collating Sequence=machine"},
        {"Password = 'x;y' ;UID=u", "", "Password = '********' ;UID=u"},
        {"DSN=Qvx;OldPwd=keep", "", "DSN=Qvx;OldPwd=********"},
        {"PWD={unterminated;rest", "", "PWD={********"},
        // Words that are no key keep their text.
        {"denied (using password: YES)", "", "denied (using password: YES)"},
        {"nothing secret here", "", "nothing secret here"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Password-like words that are not followed by "=", such as "password:", are left as they
        // stand.
        EXPECT_EQ(AdoConnectionString::MaskSecret(c.text, c.secret), c.masked);
    }
}

} // namespace
