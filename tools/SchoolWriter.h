// The interface of every output format of the sample school.
//
// The generator knows nothing of SQL or files: it hands a finished
// SchoolData to a writer. MySqlWriter produces a script for the mariadb
// client; AccessWriter produces one .mdb file per Quorvex database.
#pragma once

#include "SchoolData.h"

class SchoolWriter {
public:
    virtual ~SchoolWriter() = default;
    //! Writes the whole school; throws std::runtime_error when the output
    //! cannot be written.
    virtual void Write(const SchoolData& data) = 0;
};
