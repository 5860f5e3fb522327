// SISExpHeader: the title, table file and column names of one exported table.
//
// The writer creates one header per table of a run (StartTable) and writes it
// into the .HDE master, the .HDU update file or a custom-field configuration
// file; the header owns its column names.
#pragma once

#include "XString.h"
#include "XVector.h"

class SISExpHeaderField;

class SISExpHeader {
public:
    SISExpHeader(const XString& tableTitle, const XString& tableFileName);
    virtual ~SISExpHeader();

    SISExpHeader(const SISExpHeader&) = delete;
    SISExpHeader& operator=(const SISExpHeader&) = delete;

    //! Appends a column name; the header takes ownership of the field.
    void AddField(SISExpHeaderField* field);
    //! Appends a column name.
    void AddField(const XString& name);
    //! Removes and deletes every column name.
    void ClearFields();

    //! The table's title, such as "Student Daily Attendance".
    XString title;
    //! The table file's name without folder, such as "StudentDailyAtt.hef".
    XString fileName;
    //! Selects "#safeinclude" instead of "#include" in the master.
    bool safeInclude = false;
    //! The column names in the order they were added (owned).
    XVector<SISExpHeaderField> fields;
};
