// ODBCConnectionString: the connection string written for each database type,
// and the masking of passwords in it.
//
// Pure text functions; ODBCDataAccess adds the log lines around them. The
// strings keep the forms the Windows providers expect: the database layer
// (AdoConnectionString) decides which of them can be opened here. Every
// value placed in a string (data source, file, user, password) is written
// with AdoConnectionString::Quote: in braces with "}" doubled when it holds
// ";", "{", "}", "=" or blanks at an end, so any password reaches the driver
// or the Access reader as it was given.
#pragma once

#include "XString.h"

class ODBCConnectionString {
public:
    //! The connection string of databaseType for dataSource. user and password
    //! may be null (their parts are then left out where the type allows it).
    //! dataFolder is the folder of the dBase types. Throws XException with
    //! "Can't build connection string for unknown database type." for type 0
    //! and "Database type not yet defined for BuildConnectionString, please
    //! define." for 17 and any id above 21.
    static XString Build(int databaseType, const XString& dataSource, const char* user,
                         const char* password, const XString& dataFolder);

    //! The connection string of databaseType (1, 3, 4 or 9) for a database file.
    //! The path is taken as a file path of the foundation library (so "\"
    //! becomes "/", and a path starting with "." raises "No support for
    //! relative paths: ..."). Other types throw XException "Database type not
    //! yet defined for BuildConnectionStringFromFile, please define.".
    static XString BuildFromFile(int databaseType, const char* databaseFile, const XString& user,
                                 const XString& password);

    //! A copy of text with every password value masked
    //! (AdoConnectionString::MaskSecret, the mask the database layer puts on
    //! its diagnostics too).
    static XString MaskPassword(const XString& text);
};
