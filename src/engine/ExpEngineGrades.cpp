// ExpEngine: the grade lines of the report cards and the grade comments.
#include "ExpEngine.h"

#include "ODBCField.h"
#include "ODBCTable.h"
#include "OwnTableFile.h"
#include "XTextFile.h"

namespace {

constexpr int TermCount = 10;

//! The fields of one term of a report card; null where the card lacks one.
struct TermFields {
    ODBCField* mark = nullptr;
    ODBCField* comment1 = nullptr;
    ODBCField* comment2 = nullptr;
    ODBCField* classAttendance = nullptr;
};

} // namespace

void ExpEngine::ExportGrades() {
    BeginExportTable("Grades", "StudentGrades.hef", "graderep");
    ODBCTable* g = AddTable("", YearTableName("ReportCard"), "G", true);

    fields.studentKeyField = DefineColumn(g, "SystemID", true, ValueFunction());
    ODBCField* section = DefineColumn(g, "Section", true, ValueFunction());
    fields.courseNumberField = DefineColumn(g, "CrsNum", false, ValueFunction());
    TermFields terms[TermCount];
    for (int n = 1; n <= TermCount; ++n)
        terms[n - 1].mark = DefineColumn(g, "Term" + XString(n), false, ValueFunction());
    // The semester, exam and final grades are read with the card; the host
    // takes them from the term marks, so nothing is written from them.
    for (const char* name : {"Sem1Exm", "Sem2Exm", "CustomExm", "Sem1Gr", "Sem2Gr", "FinalGr"})
        DefineColumn(g, name, false, ValueFunction());
    for (int n = 1; n <= TermCount; ++n) {
        const XString prefix = "T" + XString(n);
        terms[n - 1].comment1 = DefineColumn(g, prefix + "ComID1", false, ValueFunction());
        terms[n - 1].comment2 = DefineColumn(g, prefix + "ComID2", false, ValueFunction());
        terms[n - 1].classAttendance = DefineColumn(g, prefix + "ClassAtt", false, ValueFunction());
    }

    for (const char* column :
         {"GrdStdRef", "GrdSecRef", "GrdCrsRef", "GrdBinRef", "GrdKind", "GrdValue"})
        AddHeaderField(column);

    OwnTableFile table(hdeFolder, "StudentGrades.hef");
    XTextFile& file = table.File();

    const auto writeLine = [&file](const XString& student, const XString& sectionKey,
                                   const XString& course, const XString& bin, const char* kind,
                                   const XString& value) {
        file.writeField(student);
        file.writeField(sectionKey);
        file.writeField(course);
        file.writeField(bin);
        file.writeField(kind);
        file.writeField(value);
        file.endLine();
    };

    OpenTable(true);
    for (bool more = GetFirstRecord(); more; more = GetNextRecord()) {
        if (!IsIncludedStudent())
            continue;
        const XString student = GetFieldLine(fields.studentKeyField);
        const XString course = GetFieldLine(fields.courseNumberField);
        const XString sectionKey = course + "-" + GetFieldLine(section);
        for (int n = 1; n <= TermCount; ++n) {
            const TermFields& term = terms[n - 1];
            const XString bin(n);
            // A mark or attendance is written when present. A comment code of
            // 0 means "no comment"; an empty code is still a comment line. A
            // field the card does not have gives no lines at all.
            const XString mark = GetFieldLine(term.mark);
            if (!mark.isEmpty())
                writeLine(student, sectionKey, course, bin, "Mark", mark);
            if (term.comment1) {
                const XString code = GetFieldLine(term.comment1);
                if (code != "0")
                    writeLine(student, sectionKey, course, bin, "Com1", "C-" + code);
            }
            if (term.comment2) {
                const XString code = GetFieldLine(term.comment2);
                if (code != "0")
                    writeLine(student, sectionKey, course, bin, "Com2", "C-" + code);
            }
            const XString attendance = GetFieldLine(term.classAttendance);
            if (!attendance.isEmpty())
                writeLine(student, sectionKey, course, bin, "Abs", attendance);
        }
    }

    table.Complete();
    EndExportTable();
}

void ExpEngine::ExportGradeComments() {
    BeginExportTable("Grade Comments", "GradeComments.hef", "graderep");
    ODBCTable* c = AddTable("", YearTableName("GrComment"), "C", true);

    // The "C-" key is what the Com1 and Com2 lines of StudentGrades.hef carry.
    DefineColumn(c, "ComID", true, PrefixValue("C-"), "GrdScoreKey");
    DefineColumn(c, "ComID", false, Value(&ExpEngine::TextValue), "GrdScoreCode");
    DefineColumn(c, "Comment", false, Value(&ExpEngine::TextValue), "GrdScoreDesc");

    WriteTable();
    EndExportTable();
}
