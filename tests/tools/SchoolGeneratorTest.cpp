// The sample school's data: the schema the exports read, the value forms,
// the awkward cases, the joins and the presets.
#include "ExportedFields.h"
#include "TestSchool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace {

// Every text read in these tests goes through this check first, so a null, number or date value is
// never read with Text().
bool IsText(const SchoolValue& value) {
    return value.GetKind() == SchoolValue::Kind::Text;
}

// Counts the rows whose value in the named column satisfies `match`; each bool result adds 0 or 1
// to the total.
std::size_t Count(const SchoolData& data, const std::string& table, const std::string& column,
                  const std::function<bool(const SchoolValue&)>& match) {
    const SchoolTable& t = data.Table(table);
    const int index = t.def->ColumnIndex(column);
    std::size_t count = 0;
    for (const auto& row : t.rows)
        count += match(row[static_cast<std::size_t>(index)]);
    return count;
}

bool Contains(const SchoolValue& value, const std::string& part) {
    return IsText(value) && value.Text().find(part) != std::string::npos;
}

// Each field the exports read must exist in the schema. Its declared type must fit how the exports
// read it: the three text-date and flag forms are stored as plain Text columns, numbers may be
// Double or Integer, and Any is not checked.
TEST(SchoolSchema, HoldsEveryExportedFieldWithAFittingType) {
    for (const auto& field : ExportedFields()) {
        SCOPED_TRACE(field.table + "." + field.field);
        const TableDef* table = FindSchoolTable(field.table);
        ASSERT_NE(table, nullptr);
        const int index = table->ColumnIndex(field.field);
        ASSERT_GE(index, 0);
        const ColumnType type = table->columns[static_cast<std::size_t>(index)].type;
        switch (field.form) {
        case FieldForm::Text:
        case FieldForm::MdyText:
        case FieldForm::IsoText:
        case FieldForm::FlagText:
            EXPECT_EQ(type, ColumnType::Text);
            break;
        case FieldForm::DateColumn:
            EXPECT_EQ(type, ColumnType::Date);
            break;
        case FieldForm::Number:
            EXPECT_TRUE(type == ColumnType::Double || type == ColumnType::Integer);
            break;
        case FieldForm::Any:
            break;
        }
    }
}

// FixedSchool caches the medium school, so this test and the join test share one generated
// instance.
TEST(SchoolGenerator, ValuesHaveTheFormsTheExportsRead) {
    const SchoolData& data = FixedSchool("medium");
    for (const auto& field : ExportedFields()) {
        SCOPED_TRACE(field.table + "." + field.field);
        const SchoolTable& table = data.Table(field.table);
        const auto index = static_cast<std::size_t>(table.def->ColumnIndex(field.field));
        // Attendance keeps a few dates of older entry screens unpadded.
        const bool attendance = field.table == "DailyAtt" || field.table == "ClassAtt";
        std::size_t usual = 0;
        std::size_t filled = 0;
        for (const auto& row : table.rows) {
            const SchoolValue& value = row[index];
            // Null and empty-text values are skipped before `filled` is counted, so they never
            // count against the tolerance below.
            if (value.IsNull() || (IsText(value) && value.Text().empty()))
                continue;
            ++filled;
            CivilDate date;
            switch (field.form) {
            case FieldForm::MdyText:
                // Every m/d/y value must parse: padded-only outside attendance, loosely inside it.
                // Only padded values count as usual, so a DailyAtt "9/8/2026" passes the assertion
                // but uses up one unit of tolerance.
                ASSERT_TRUE(TryParseMdy(value.Text(), !attendance, date)) << value.Text();
                usual += TryParseMdy(value.Text(), true, date);
                break;
            case FieldForm::IsoText:
                // ISO and flag values are not asserted, only counted, so any awkward ones fall
                // under the tolerance instead.
                usual += CivilDate::TryParseIso(value.Text(), date);
                break;
            case FieldForm::FlagText:
                // Only lowercase "true" and "false" count as usual; a capitalised "True" is
                // treated as awkward.
                usual += value.Text() == "true" || value.Text() == "false";
                break;
            default:
                ++usual;
            }
        }
        // Rare awkward values aside (a couple, or one row in twenty in a large
        // table), the forms hold for every row.
        EXPECT_GE(usual + std::max<std::size_t>(2, filled / 20), filled)
            << usual << " of " << filled;
    }
}

// The school year is named by the June that ends it. So 30 June 2026 falls in year 2026, 1 July
// 2026 starts year 2027, and an explicit year overrides the date.
TEST(SchoolGenerator, DefaultYearIsTheOneTheBridgeAssumes) {
    const struct {
        CivilDate today;
        std::string year;
        std::string expected;
    } cases[] = {
        {{2026, 6, 30}, "", "2026"},
        {{2026, 7, 1}, "", "2027"},
        {{2027, 1, 15}, "", "2027"},
        {{2026, 12, 12}, "2031", "2031"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.today.Iso() + " year '" + c.year + "'");
        SchoolOptions options = FixedOptions("small");
        // Five students keep each of these four generations small; only the year and calendar are
        // checked.
        options.students = 5;
        options.today = c.today;
        options.year = c.year;
        const SchoolData data = SchoolGenerator(options).Generate();
        EXPECT_EQ(data.year, c.expected);
        // Table names carry the year as a suffix, so the Student table of 2027 is named
        // Student2027.
        EXPECT_EQ(data.TableName("Student"), "Student" + c.expected);
        // The calendar lies inside that school year, July to June.
        const int end = std::stoi(c.expected);
        CivilDate first;
        CivilDate last;
        ASSERT_TRUE(TryParseMdy(data.Table("Calendar").At(0, "Term1Start").Text(), true, first));
        ASSERT_TRUE(TryParseMdy(data.Table("Calendar").At(0, "Term4End").Text(), true, last));
        EXPECT_EQ(first.year, end - 1);
        EXPECT_GE(first.month, 7);
        EXPECT_EQ(last.year, end);
        EXPECT_LE(last.month, 6);
    }
}

// Runs the awkward-case checks once per preset named in the instantiation below.
class AwkwardCases : public testing::TestWithParam<const char*> {};

TEST_P(AwkwardCases, ArePresent) {
    const SchoolData& data = FixedSchool(GetParam());
    auto null = [](const SchoolValue& v) { return v.IsNull(); };
    auto empty = [](const SchoolValue& v) { return IsText(v) && v.Text().empty(); };
    auto zero = [](const SchoolValue& v) {
        return v.GetKind() == SchoolValue::Kind::Integer && v.Integer() == 0;
    };
    // The text is captured by value, so each returned matcher keeps its own copy after `part`
    // returns.
    auto part = [](std::string text) {
        return [text](const SchoolValue& v) { return Contains(v, text); };
    };
    auto latin1Accent = [](const SchoolValue& v) {
        // UTF-8 lead bytes C2/C3 encode the Latin-1 letters.
        return IsText(v) && (v.Text().find('\xC3') != std::string::npos);
    };
    // In UTF-8, lead bytes from C4 through F7 start characters above U+00FF, so one such byte
    // marks a letter outside Latin-1.
    auto beyondLatin1 = [](const SchoolValue& v) {
        if (!IsText(v))
            return false;
        for (unsigned char c : v.Text())
            if (c >= 0xC4 && c < 0xF8)
                return true;
        return false;
    };
    // Matches dates the loose reading accepts but the padded one rejects. For example, "9/8/2026"
    // matches, while "09/08/2026" does not.
    auto unpadded = [](const SchoolValue& v) {
        CivilDate date;
        return IsText(v) && TryParseMdy(v.Text(), false, date) &&
               !TryParseMdy(v.Text(), true, date);
    };
    const struct {
        const char* what;
        const char* table;
        const char* column;
        std::function<bool(const SchoolValue&)> match;
    } cases[] = {
        {"apostrophe in a last name", "Student", "LastName", part("'")},
        {"accented first name", "Student", "FirstName", latin1Accent},
        {"letter outside Latin-1", "Student", "FirstName", beyondLatin1},
        {"tab in notes", "Student", "Notes", part("\t")},
        {"CR LF in notes", "Student", "Notes", part("\r\n")},
        {"LF alone in notes", "Student", "Notes", part(".\nNeeds")},
        {"NULL middle name", "Student", "MiddleName", null},
        {"empty middle name", "Student", "MiddleName", empty},
        {"NULL locker", "Student", "LockerNum", null},
        {"empty locker", "Student", "LockerNum", empty},
        {"inactive student", "Student", "IsActive", part("false")},
        {"calendar 0", "Student", "CalendarID", zero},
        {"unparsable birth date", "Student", "BirthDate", part("0000-00-00")},
        {"backslash in a path", "Student", "PhotoFile", part("\\")},
        {"section without teacher", "MastSchd", "PrsID", zero},
        {"comment code 0", "ReportCard", "T1ComID1", zero},
        {"NULL comment code", "ReportCard", "T1ComID2", null},
        {"class attendance 0", "ReportCard", "T1ClassAtt", zero},
        {"closed day 0.0", "CalDays", "DayValue", part("0.0")},
        {"closed day written 0.00", "CalDays", "DayValue", part("0.00")},
        {"half day", "CalDays", "DayValue", part("0.5")},
        {"empty term date", "Calendar", "Term3Start", empty},
        {"unpadded attendance date", "DailyAtt", "CalDate", unpadded},
        {"cleared attendance code 0", "DailyAtt", "AttID", zero},
        {"tardy flag in capitals", "AttCat", "AttTardy", part("True")},
        {"attendance value missing", "AttCat", "AttValue", null},
        {"phone with prefix", "GrdPhone", "PhonePre", part("(508)")},
        {"phone with empty prefix", "GrdPhone", "PhonePre", empty},
        {"phone with NULL prefix", "GrdPhone", "PhonePre", null},
        {"phone with extension", "GrdPhone", "PhoneExt", part("12")},
        {"staff phone with extension", "PrsPhone", "PrsPhnExt", part("7")},
        {"staff without certification date", "Personnel", "PrsCertDat", null},
        {"staff member inactive", "Personnel", "PrsActive", part("false")},
        {"CR LF in staff notes", "Personnel", "PrsNotes", part("\r\n")},
        {"referring staff 0", "Incidents", "Staff", zero},
        {"pending flag in capitals", "Incidents", "IsPending", part("True")},
        {"victim student", "AdditionalPrs", "PersionType", part("VictimStudent")},
        {"victim type in other case", "AdditionalPrs", "PersionType", part("victimstudent")},
        {"hours served as true", "SuspHours", "SuspHrsServed", part("true")},
        {"hours served empty", "SuspHours", "SuspHrsServed", empty},
        {"two-line dental notes", "Dental", "Notes", part("\r\n")},
        {"empty immunization date", "StuImmunization", "IDate", empty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each listed case must occur in at least one row; how many is not checked.
        EXPECT_GT(Count(data, c.table, c.column, c.match), 0u);
    }
}

// Both presets must carry every awkward case, so the small school used by quick tests still
// exercises them all.
INSTANTIATE_TEST_SUITE_P(Presets, AwkwardCases, testing::Values("small", "medium"));

// Keys of one table's rows, joined by "|".
std::set<std::string> Keys(const SchoolData& data, const std::string& table,
                           const std::vector<std::string>& columns) {
    // Each column value is followed by "|", so keys 1,23 and 12,3 become "1|23|" and "12|3|" and
    // stay distinct. Non-text values are read as integers, and the set drops duplicate keys.
    std::set<std::string> keys;
    const SchoolTable& t = data.Table(table);
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        std::string key;
        for (const auto& column : columns) {
            const SchoolValue& v = t.At(r, column);
            key += (IsText(v) ? v.Text() : std::to_string(v.Integer())) + "|";
        }
        keys.insert(key);
    }
    return keys;
}

TEST(SchoolGenerator, RowsJoinAsTheExportsJoinThem) {
    const SchoolData& data = FixedSchool("medium");
    const struct {
        const char* table;
        std::vector<std::string> columns;
        const char* target;
        std::vector<std::string> targetColumns;
    } references[] = {
        {"StuSchd", {"CrsNum", "Section"}, "MastSchd", {"CrsNum", "Section"}},
        {"ReportCard",
         {"SystemID", "CrsNum", "Section"},
         "StuSchd",
         {"SystemID", "CrsNum", "Section"}},
        {"MastSchd", {"CrsNum"}, "Course", {"CrsNum"}},
        {"StuGrd", {"GrdID"}, "Guardian", {"GrdID"}},
        {"StuGrd", {"SystemID"}, "Student", {"SystemID"}},
        {"GrdPhone", {"GrdID"}, "Guardian", {"GrdID"}},
        {"StuPhysician", {"PhysID"}, "Physician", {"PhysID"}},
        {"StuImmunization", {"ImmID"}, "Immunization", {"ImmID"}},
        {"StuOtherScreening", {"ScreenID"}, "OtherScreening", {"ScreenID"}},
        {"DailyAtt", {"SystemID"}, "Student", {"SystemID"}},
        {"ClassAtt", {"Period"}, "PeriodInfo", {"DefPer"}},
        {"DisciplineNotes", {"SystemID", "InfInstance"}, "Incidents", {"SystemID", "InfInstance"}},
        {"SuspDetDays", {"SystemID", "InfInstance"}, "Incidents", {"SystemID", "InfInstance"}},
        {"PrsPhone", {"PrsID"}, "Personnel", {"PrsID"}},
    };
    // Every key found in the referring columns must exist among the target's keys. Column names
    // may differ, as with ClassAtt.Period and PeriodInfo.DefPer.
    for (const auto& ref : references) {
        SCOPED_TRACE(std::string(ref.table) + " -> " + ref.target);
        const auto from = Keys(data, ref.table, ref.columns);
        const auto to = Keys(data, ref.target, ref.targetColumns);
        // Requiring referring rows keeps the check from passing on an empty table.
        ASSERT_FALSE(from.empty());
        for (const auto& key : from)
            EXPECT_TRUE(to.count(key)) << key;
    }

    // Guardians shared by siblings, guardians without phones, active students
    // without a locker and a locker number held by two Locker rows.
    std::map<std::int64_t, int> childrenOfGuardian;
    // Counts the StuGrd links per guardian; a guardian with two or more links is shared by
    // siblings.
    const SchoolTable& links = data.Table("StuGrd");
    for (std::size_t r = 0; r < links.rows.size(); ++r)
        ++childrenOfGuardian[links.At(r, "GrdID").Integer()];
    int shared = 0;
    for (const auto& [guardian, children] : childrenOfGuardian)
        shared += children >= 2;
    EXPECT_GT(shared, 10);
    EXPECT_EQ(childrenOfGuardian[5001], 3);
    // All GrdPhone guardian IDs were shown above to exist in Guardian. So if there are fewer
    // distinct IDs than Guardian rows, at least one guardian has no phone.
    EXPECT_LT(Keys(data, "GrdPhone", {"GrdID"}).size(), data.Table("Guardian").rows.size());

    std::map<std::string, int> lockerRows;
    const SchoolTable& lockers = data.Table("Locker");
    for (std::size_t r = 0; r < lockers.rows.size(); ++r)
        ++lockerRows[lockers.At(r, "LockerNum").Text()];
    const SchoolTable& students = data.Table("Student");
    int withoutLocker = 0;
    int twoLockers = 0;
    for (std::size_t r = 0; r < students.rows.size(); ++r) {
        const SchoolValue& locker = students.At(r, "LockerNum");
        const bool active = students.At(r, "IsActive").Text() == "true";
        // A null or empty LockerNum means no locker, and only active students are counted.
        if (locker.IsNull() || locker.Text().empty()) {
            withoutLocker += active;
        } else {
            // Any locker a student holds must appear in Locker at least once.
            EXPECT_GE(lockerRows[locker.Text()], 1) << locker.Text();
            // Counts students whose locker number is shared by exactly two Locker rows; exactly
            // one such student is expected.
            twoLockers += lockerRows[locker.Text()] == 2;
        }
    }
    EXPECT_GT(withoutLocker, 0);
    EXPECT_EQ(twoLockers, 1);
}

TEST(SchoolGenerator, AttendanceFallsOnSchoolDays) {
    const SchoolData& data = FixedSchool("small");
    std::set<long> sessionDays;
    const SchoolTable& days = data.Table("CalDays");
    for (std::size_t r = 0; r < days.rows.size(); ++r) {
        CivilDate date;
        ASSERT_TRUE(TryParseMdy(days.At(r, "CalDate").Text(), true, date));
        const std::string value = days.At(r, "DayValue").Text();
        // Both spellings of a closed day are excluded, so half days ("0.5") still count as school
        // days.
        if (value != "0.0" && value != "0.00")
            sessionDays.insert(date.DayNumber());
    }
    for (const char* table : {"DailyAtt", "ClassAtt"}) {
        SCOPED_TRACE(table);
        const SchoolTable& t = data.Table(table);
        ASSERT_FALSE(t.rows.empty());
        for (std::size_t r = 0; r < t.rows.size(); ++r) {
            CivilDate date;
            // Attendance dates are read loosely because these tables keep some unpadded dates.
            ASSERT_TRUE(TryParseMdy(t.At(r, "CalDate").Text(), false, date));
            EXPECT_TRUE(sessionDays.count(date.DayNumber())) << date.Iso();
        }
    }
}

// Each preset fixes the student count and whether the day rotation is weekly (first abbreviation
// "M") or lettered ("A"). It also fixes whether attendance may run past `today`.
TEST(SchoolGenerator, PresetsSetSizeRotationAndAttendanceReach) {
    const struct {
        const char* preset;
        std::size_t students;
        bool weekly;
        bool beyondToday;
    } cases[] = {
        {"small", 40, false, false},
        {"medium", 800, true, false},
        {"large", 5000, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        const SchoolOptions options = FixedOptions(c.preset);
        const SchoolData data = SchoolGenerator(options).Generate();
        EXPECT_EQ(data.Table("Student").rows.size(), c.students);
        EXPECT_EQ(data.Table("DayInfo").At(0, "DayAbbrev").Text(), c.weekly ? "M" : "A");
        bool beyond = false;
        const SchoolTable& daily = data.Table("DailyAtt");
        for (std::size_t r = 0; r < daily.rows.size(); ++r) {
            CivilDate date;
            ASSERT_TRUE(TryParseMdy(daily.At(r, "CalDate").Text(), false, date));
            // Only the large preset writes attendance dated after the fixed day.
            beyond = beyond || date > options.today;
        }
        EXPECT_EQ(beyond, c.beyondToday);
        // Attendance grows with the density knob.
        EXPECT_GT(daily.rows.size(), c.students * 2);
    }
}

// Relationship has two text columns here; rejected rows throw std::logic_error and are not added.
TEST(SchoolTable, RejectsRowsThatDoNotFitTheTable) {
    SchoolData data;
    SchoolTable& table = data.Table("Relationship");
    EXPECT_NO_THROW(table.Add({"MO", "Mother"}));
    // A null fits the second column.
    EXPECT_NO_THROW(table.Add({"XY", kNull}));
    // Too few values, a number in a text column and an over-long code are each rejected.
    EXPECT_THROW(table.Add({"MO"}), std::logic_error);
    EXPECT_THROW(table.Add({1, "Mother"}), std::logic_error);
    EXPECT_THROW(table.Add({"TOOLONG", "Mother"}), std::logic_error);
    // Length counts characters, not UTF-8 bytes.
    EXPECT_NO_THROW(table.Add({"ÉÉÉÉ", "Mère"}));
    // Only the three accepted rows remain.
    EXPECT_EQ(table.rows.size(), 3u);
}

} // namespace
