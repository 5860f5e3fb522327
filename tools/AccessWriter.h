// Writes a sample school as a folder of MS Access databases.
//
// Quorvex on Access keeps one Jet file per database: FOLDER/<DB>/<DB>.mdb,
// each holding the tables whose TableDef names that database, under the
// same names as on MySQL (base name + school year). Column types map to
// their Jet counterparts: whole numbers to Long Integer, floating point to
// Double, short text to Text of the same length, long text to Memo and dates
// to Date/Time. Like an installation copied from Windows, some folders and
// files are spelled in another letter case than the name the bridge asks
// for (see DiskName).
#pragma once

#include "SchoolWriter.h"

#include <string>

class AccessWriter : public SchoolWriter {
public:
    //! `password` (empty: none) protects every file; `creationDate` is the
    //! OLE date the files record as made.
    AccessWriter(std::string folder, std::string password, double creationDate)
        : folder(std::move(folder)), password(std::move(password)), creationDate(creationDate) {}
    //! Creates the folders as needed and replaces existing files; throws
    //! std::runtime_error when a file cannot be written.
    void Write(const SchoolData& data) override;

    //! The relative path of a database's file, e.g. "student/Student.mdb".
    static std::string DatabaseFile(const std::string& database);

private:
    std::string folder;
    std::string password;
    double creationDate;
};
