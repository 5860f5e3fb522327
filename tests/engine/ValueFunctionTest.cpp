// ExpEngine: value functions that combine several fields of a record, run on
// recorded rows, and the field handles that end with their export.
#include "ExpEngine.h"

#include "ExportColumn.h"
#include "ODBCField.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

//! An engine whose current record is a recorded row: a field reads the text
//! stored under its name, as the database gives it (untrimmed); a field the
//! row lacks reads as NULL.
class RecordedRowEngine : public ExpEngine {
public:
    XString GetFieldValue(DataAccessField* field) override {
        if (!field)
            return XString();
        const auto found = row.find(field->Name().c_str());
        return found == row.end() ? XString() : XString(found->second.c_str());
    }

    //! The field called name of the recorded row.
    ODBCField* Field(const std::string& name) {
        std::unique_ptr<ODBCField>& field = declared[name];
        if (!field)
            field = std::make_unique<ODBCField>(nullptr, XString(name.c_str()), 0);
        return field.get();
    }

    //! What value gives with column (null: a column without a source) current.
    std::string ValueOf(const char* column, XString (ExpEngine::*value)()) {
        ExportColumn current;
        current.sourceField = column ? Field(column) : nullptr;
        currentColumn = &current;
        const XString text = (this->*value)();
        currentColumn = nullptr;
        return text.c_str();
    }

    using ExpEngine::fields;
    std::map<std::string, std::string> row;

private:
    std::map<std::string, std::unique_ptr<ODBCField>> declared;
};

using Handle = ODBCField* ExportFields::*;

struct ComposedCase {
    const char* name;
    std::map<std::string, std::string> row;
    //! The handles the export declares, each with the field it holds.
    std::vector<std::pair<Handle, const char*>> handles;
    const char* column;
    XString (ExpEngine::*value)();
    const char* expected;
};

TEST(ValueFunctions, ComposedValuesReadTheHandlesOfTheirExport) {
    const Handle student = &ExportFields::studentKeyField;
    const ComposedCase cases[] = {
        // Keys: the texts as read (trimmed), so that every file's keys agree.
        {"incident key",
         {{"SystemID", " S1 "}, {"InfInstance", "3"}},
         {{student, "SystemID"}},
         "InfInstance",
         &ExpEngine::IncidentKey,
         "S1-3"},
        {"incident note key",
         {{"SystemID", "S1"}, {"InfInstance", "3"}, {"NtsInstance", "2"}},
         {{student, "SystemID"}, {&ExportFields::incidentInstanceField, "InfInstance"}},
         "NtsInstance",
         &ExpEngine::IncidentNoteKey,
         "S1-3-2"},
        {"suspension key keeps the date as text",
         {{"SystemID", "S1"}, {"SuspDate", "10/02/2026"}, {"InfInstance", "4"}},
         {{student, "SystemID"}, {&ExportFields::suspensionDateField, "SuspDate"}},
         "InfInstance",
         &ExpEngine::SuspensionKey,
         "S1-10/02/2026-4"},
        {"visit key of a column without a source",
         {{"SystemID", "S1"}, {"VisitDate", "11/03/2026"}, {"TimeIn", "08:15"}},
         {{student, "SystemID"},
          {&ExportFields::visitDateField, "VisitDate"},
          {&ExportFields::visitTimeField, "TimeIn"}},
         nullptr,
         &ExpEngine::VisitKey,
         "V-S1-11/03/2026-08:15"},
        {"visit key of a database without TimeIn",
         {{"SystemID", "S1"}, {"VisitDate", "11/03/2026"}},
         {{student, "SystemID"}, {&ExportFields::visitDateField, "VisitDate"}},
         nullptr,
         &ExpEngine::VisitKey,
         "V-S1-11/03/2026-"},
        {"section key",
         {{"CrsNum", "ENG1 "}, {"Section", "02"}},
         {{&ExportFields::courseNumberField, "CrsNum"}},
         "Section",
         &ExpEngine::SectionKey,
         "ENG1-02"},
        // Phones: prefix and number run together.
        {"phone with extension",
         {{"PhonePre", "508"}, {"PhoneNum", "5551234"}, {"PhoneExt", "12"}},
         {{&ExportFields::phoneNumberField, "PhoneNum"},
          {&ExportFields::phoneExtensionField, "PhoneExt"}},
         "PhonePre",
         &ExpEngine::PhoneValue,
         "5085551234 x12"},
        {"phone without extension",
         {{"PhonePre", "508"}, {"PhoneNum", "5551234"}},
         {{&ExportFields::phoneNumberField, "PhoneNum"},
          {&ExportFields::phoneExtensionField, "PhoneExt"}},
         "PhonePre",
         &ExpEngine::PhoneValue,
         "5085551234"},
        {"extension alone",
         {{"PhoneExt", "12"}},
         {{&ExportFields::phoneNumberField, "PhoneNum"},
          {&ExportFields::phoneExtensionField, "PhoneExt"}},
         "PhonePre",
         &ExpEngine::PhoneValue,
         "12"},
        // Examination notes: one line, the separator always written.
        {"exam result and notes",
         {{"DResult", "Pass"}, {"Notes", "seen\r\nagain"}},
         {{&ExportFields::notesField, "Notes"}},
         "DResult",
         &ExpEngine::ExamResultNote,
         "Pass; seen  again"},
        {"exam result of a table without notes",
         {{"DResult", "Pass"}},
         {},
         "DResult",
         &ExpEngine::ExamResultNote,
         "Pass; "},
        // Suspension durations.
        {"days and hours",
         {{"NumHours", " 3 "}, {"NumDays", "2"}},
         {{&ExportFields::daysField, "NumDays"}},
         "NumHours",
         &ExpEngine::SuspensionDuration,
         "2 Days; 3 Hours"},
        {"days only",
         {{"NumDays", "2"}},
         {{&ExportFields::daysField, "NumDays"}},
         "NumHours",
         &ExpEngine::SuspensionDuration,
         "2 Days; "},
        {"hours only, no days declared",
         {{"NumHours", "3"}, {"NumDays", "2"}},
         {},
         "NumHours",
         &ExpEngine::SuspensionDuration,
         "3 Hours"},
        // Hours served: "true", or as many hours as suspended.
        {"served true",
         {{"SuspHrsServed", "true"}, {"SuspHrs", "4"}},
         {{&ExportFields::hoursField, "SuspHrs"}},
         "SuspHrsServed",
         &ExpEngine::HoursServedFlag,
         "Y"},
        {"served all hours",
         {{"SuspHrsServed", "4"}, {"SuspHrs", "4"}},
         {{&ExportFields::hoursField, "SuspHrs"}},
         "SuspHrsServed",
         &ExpEngine::HoursServedFlag,
         "Y"},
        {"served fewer hours",
         {{"SuspHrsServed", "3"}, {"SuspHrs", "4"}},
         {{&ExportFields::hoursField, "SuspHrs"}},
         "SuspHrsServed",
         &ExpEngine::HoursServedFlag,
         "N"},
        {"false even when the hours read false",
         {{"SuspHrsServed", "false"}, {"SuspHrs", "false"}},
         {{&ExportFields::hoursField, "SuspHrs"}},
         "SuspHrsServed",
         &ExpEngine::HoursServedFlag,
         "N"},
    };
    for (const ComposedCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedRowEngine engine;
        engine.row = c.row;
        for (const auto& [handle, field] : c.handles)
            engine.fields.*handle = engine.Field(field);
        EXPECT_EQ(engine.ValueOf(c.column, c.value), c.expected);
    }
}

TEST(ValueFunctions, AHandleEndsWithItsExport) {
    RecordedRowEngine engine;
    engine.row = {{"SystemID", "S1"}, {"NumDays", "2"}, {"NumHours", "3"}, {"InfInstance", "4"}};
    engine.includedStudents.Add("S1", "");

    engine.BeginExportTable("Student Discipline Outcomes", "", "Discipline");
    engine.fields.studentKeyField = engine.Field("SystemID");
    engine.fields.daysField = engine.Field("NumDays");
    EXPECT_EQ(engine.ValueOf("NumHours", &ExpEngine::SuspensionDuration), "2 Days; 3 Hours");
    EXPECT_EQ(engine.ValueOf("InfInstance", &ExpEngine::IncidentKey), "S1-4");
    EXPECT_TRUE(engine.IsIncludedStudent());
    engine.EndExportTable();

    // Between exports and in the next one, which declares neither field,
    // nothing of the ended export is read.
    EXPECT_EQ(engine.ValueOf("InfInstance", &ExpEngine::IncidentKey), "-4");
    engine.BeginExportTable("Student Discipline Suspensions (Hours)", "", "Discipline");
    EXPECT_EQ(engine.ValueOf("NumHours", &ExpEngine::SuspensionDuration), "3 Hours");
    EXPECT_FALSE(engine.IsIncludedStudent());

    // An export that ended by an exception, without its end: the next one
    // still starts without its handles.
    engine.fields.daysField = engine.Field("NumDays");
    engine.BeginExportTable("Student Discipline Suspensions (Days)", "", "Discipline");
    EXPECT_EQ(engine.ValueOf("NumHours", &ExpEngine::SuspensionDuration), "3 Hours");
    engine.EndExportTable();
}

} // namespace
