// Unit tests of the existence probes chosen per database type.
#include "ODBCProbe.h"
#include "ODBCDatabaseType.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The DBTypeMySQL table probe limits the catalogue to the connected schema through DATABASE(). It
// is judged by whether any record comes back (RecordCount) and has no fallback query. The field
// probe adds the column name to the same filter.
TEST(ODBCProbe, MySQLAsksTheCatalogueOfTheConnectedDatabase) {
    const ODBCProbe table = ODBCProbe::ForTable(DBTypeMySQL, "Student", false);
    EXPECT_EQ(std::string(table.query), "SELECT TABLE_NAME FROM information_schema.TABLES T WHERE "
                                        "(table_name = 'Student' AND table_schema = DATABASE())");
    EXPECT_EQ(table.test, ODBCProbe::RecordCount);
    EXPECT_TRUE(table.fallback.isEmpty());
    const ODBCProbe field = ODBCProbe::ForField(DBTypeMySQL, "Student", "LastName", false, false);
    EXPECT_EQ(std::string(field.query),
              "SELECT column_name FROM information_schema.COLUMNS C WHERE (table_name = 'Student' "
              "AND column_name = 'LastName' AND table_schema = DATABASE())");
    EXPECT_EQ(field.test, ODBCProbe::RecordCount);
}

// ForColumnList builds one catalogue query for all of a table's columns. It does so only for
// DBTypeMySQL and only for a name that can be written inside the literal as it is. A quote in the
// name, or any other type, gives an empty query.
TEST(ODBCProbe, MySQLListsATablesColumnsOnlyForPlainNames) {
    EXPECT_EQ(std::string(ODBCProbe::ForColumnList(DBTypeMySQL, "Student")),
              "SELECT column_name FROM information_schema.COLUMNS C WHERE (table_name = 'Student' "
              "AND table_schema = DATABASE())");
    EXPECT_TRUE(ODBCProbe::ForColumnList(DBTypeMySQL, "O'Neil").isEmpty());
    EXPECT_TRUE(ODBCProbe::ForColumnList(DBTypeAccess, "Student").isEmpty());

    // The catalogue's collation ignores letter case and trailing blanks; a
    // name beyond plain ASCII, or one that would change the probe's SQL, has
    // no key and keeps its own probe.
    const struct {
        const char* name;
        const char* key;
    } cases[] = {
        {"LastName", "LASTNAME"},
        {"lastname", "LASTNAME"},
        {"LastName  ", "LASTNAME"},
        {" LastName", " LASTNAME"},
        {"Grade_2$", "GRADE_2$"},
        {"", ""},
        {"   ", ""},
        {"Na\xefve", ""},
        {"O'Neil", ""},
        {"Back\\slash", ""},
        {"Tab\tName", ""},
        {"Why?", ""},
    };
    // Each key is the name in upper case with trailing blanks cut. So "lastname" and "LastName  "
    // share LASTNAME, while a leading blank is kept. A name of blanks alone ends up with the same
    // empty key as a refused name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ODBCProbe::ColumnKey(c.name), c.key);
    }
}

// For DBTypeAccess the system table is asked first. The fallback counts the table's rows, and the
// table name is put in double quotes only when the third argument of ForTable is true.
TEST(ODBCProbe, AccessTriesTheCatalogueThenCountsByQuoting) {
    const ODBCProbe table = ODBCProbe::ForTable(DBTypeAccess, "Student", true);
    EXPECT_EQ(std::string(table.query),
              "SELECT Name FROM MSysObjects WHERE Type=1 AND Flags=0 AND Name='Student'");
    EXPECT_EQ(std::string(table.fallback), "Select COUNT(*) From \"Student\"");
    EXPECT_EQ(std::string(ODBCProbe::ForTable(DBTypeAccess, "Student", false).fallback),
              "Select COUNT(*) From Student");
    // These four rows cover every pairing of ForField's two quoting flags. The first quotes the
    // field inside COUNT, the second quotes the table, and neither affects the other.
    const struct {
        bool fields;
        bool tables;
        const char* query;
    } cases[] = {
        {false, false, "Select COUNT(ID) From Student"},
        {true, false, "Select COUNT(\"ID\") From Student"},
        {false, true, "Select COUNT(ID) From \"Student\""},
        {true, true, "Select COUNT(\"ID\") From \"Student\""},
    };
    for (const auto& c : cases) {
        const ODBCProbe field =
            ODBCProbe::ForField(DBTypeAccess, "Student", "ID", c.fields, c.tables);
        EXPECT_EQ(std::string(field.query), c.query);
        EXPECT_EQ(field.test, ODBCProbe::RecordCount);
    }
}

// A table name that comes already double-quoted loses its quotes. It then goes inside the
// single-quoted literal, because pg_tables compares the name as text.
TEST(ODBCProbe, PostgresProbesQuotedNamesAsLiterals) {
    EXPECT_EQ(std::string(ODBCProbe::ForTable(DBTypePostgres, "\"Student\"", false).query),
              "SELECT tablename FROM pg_tables WHERE tableowner = current_user AND tablename = "
              "'Student'");
}

TEST(ODBCProbe, TypesWithoutProbes) {
    // None of these type codes has a probe, so both ForTable and ForField return one whose defined
    // is false.
    for (int type : {0, 2, 8, 17, 22}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(ODBCProbe::ForTable(type, "T", false).defined);
    }
    for (int type : {0, 2, 8, 17, 22}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(ODBCProbe::ForField(type, "T", "F", false, false).defined);
    }
    // DBTypeInformix does have a probe, but its result is read from the first column instead of a
    // record count. Its field fallback counts the field unquoted.
    EXPECT_TRUE(ODBCProbe::ForTable(DBTypeInformix, "T", false).defined);
    EXPECT_EQ(ODBCProbe::ForTable(DBTypeInformix, "T", false).test, ODBCProbe::FirstColumn);
    EXPECT_EQ(std::string(ODBCProbe::ForField(DBTypeInformix, "T", "F", false, false).fallback),
              "Select COUNT(F) From T");
}

} // namespace
