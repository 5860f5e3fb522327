// ExportFields: the field handles of the table export being written.
//
// Value functions and the row filter take no argument: besides the current
// column they read the fields of the current record that the export declared
// for them through these handles. The handles belong to that one export: the
// engine resets them when an export frame begins and when it ends, so that
// none outlives the query model that owns its field and none is read by
// another export. A handle is null when the export does not declare that
// field or the database lacks it; the readers give the empty text for it.
#pragma once

class ODBCField;

struct ExportFields {
    //! SystemID: read by the included-students filter and the composed keys.
    ODBCField* studentKeyField = nullptr;
    //! Number and extension of the phone exports.
    ODBCField* phoneNumberField = nullptr;
    ODBCField* phoneExtensionField = nullptr;
    //! CrsNum of the scheduling and grade exports (the section key).
    ODBCField* courseNumberField = nullptr;
    //! Notes of the examination exports.
    ODBCField* notesField = nullptr;
    //! NumDays and SuspHrs of the discipline outcome exports.
    ODBCField* daysField = nullptr;
    ODBCField* hoursField = nullptr;
    //! Date and incident instance read by the discipline keys.
    ODBCField* suspensionDateField = nullptr;
    ODBCField* incidentInstanceField = nullptr;
    //! VisitDate and TimeIn of the office-visit key.
    ODBCField* visitDateField = nullptr;
    ODBCField* visitTimeField = nullptr;
    //! CalendarID of the calendar row (each calendar walks the rotation on its own).
    ODBCField* calendarIdField = nullptr;
};
