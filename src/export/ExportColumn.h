// ExportColumn: one output column of the table being written.
//
// The data-access layer appends one column per declared output column
// (HDEWriter::AddExportColumn); the table writer walks them in order for each
// record and either calls the value function or acts on the command.
#pragma once

#include "XString.h"

#include <functional>

class DataAccessField;

//! Produces the text of the current column for the current record.
using ValueFunction = std::function<XString()>;

struct ExportColumn {
    //! Default-value commands, used when the column has no value function.
    enum Command {
        NoCommand = 0,     //!< writes nothing, not even a separator
        WriteText = 1,     //!< writes `text` as the next field
        NewLine = 2,       //!< ends the physical line; the next field starts a new one
        CustomCommand = 4, //!< calls HDEWriter::CustomValueCommand(sourceField)
    };

    //! The database column the value comes from; null for a column without a source.
    DataAccessField* sourceField = nullptr;
    //! The literal text of the column; the source field's name for a declared
    //! column, written by WriteText.
    XString text;
    //! Produces the value; when empty, `command` decides.
    ValueFunction valueFunction;
    //! One of Command; any other value writes nothing.
    int command = NoCommand;
};
