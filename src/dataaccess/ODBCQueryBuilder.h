// ODBCQueryBuilder: SQL text from the query model, and date literals.
//
// BuildQuery writes one SELECT in the classic form: every table in the FROM
// list and the join conditions in the WHERE clause, names quoted as the engine
// chose for the detected database. SQLDate writes a day number as the date
// literal of a database type. Both are pure; ODBCDataAccess wraps them with
// its logging.
//
// The ODBC prefix marks a data-access class, as X marks the foundation and
// SIS the framework: the class serves the MS Access provider as well as ODBC.
#pragma once

#include "ODBCQuery.h"
#include "XString.h"

#include <functional>

class ODBCQueryBuilder {
public:
    //! Receives each trace line of the build (the text so far, with a caption).
    using Trace = std::function<void(const XString& line)>;

    //! Quoting the engine selected: names in double quotes or bare.
    struct Quoting {
        bool fieldNames = false;
        bool tableNames = false;
    };

    //! The SELECT text of query for databaseType. For dBase IV (XBase) the
    //! result is a file path instead: dataFolder + the first table + ".dbf";
    //! such a query must have at most one table, else XException "Cannot use
    //! more than 1 table in XBase query". An empty model still gives text
    //! ("SELECT  FROM "). trace may be empty.
    static XString BuildQuery(const ODBCQuery& query, int databaseType, Quoting quoting,
                              const XString& dataFolder, const Trace& trace = Trace());

    //! The literal of day number date (-1: none) for databaseType (1-21);
    //! writerDateFormat is the date format used for dBase IV (XBase). Types
    //! that wrap the date give their delimiters alone for -1. Throws
    //! XException "DB Type not defined for XODBC::SQLDate yet, feel free to do
    //! so." for any other type.
    static XString SQLDate(int date, int databaseType, const XString& writerDateFormat);

    //! The field as written in the text: alias.name or alias."name".
    static XString QualifiedName(const ODBCField& field, bool quoted);
};
