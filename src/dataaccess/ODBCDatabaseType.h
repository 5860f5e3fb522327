// ODBCDatabaseType: the database types the data-access layer knows and their names.
//
// The engine detects the database and sets one of these ids; the query text,
// the date literals, the connection string and the existence probes depend
// on it. The bridge itself sets MySQL or Access.
//
// The ODBC prefix marks the data-access side, as X marks the foundation and
// SIS the framework: the ids cover the MS Access provider as well as ODBC.
#pragma once

#include "XString.h"

enum ODBCDatabaseType {
    DBTypeNone = 0,
    DBTypeDBaseODBC = 1,
    DBTypeDBaseXBase = 2,
    DBTypeFoxProODBC = 3,
    DBTypeFoxProDBF = 4,
    DBTypeMSSQL = 5,
    DBTypeMySQL = 6,
    DBTypeSQLite = 7,
    DBTypeDB2 = 8,
    DBTypeAccess = 9,
    DBTypePostgres = 10,
    DBTypeOracleODBC = 11,
    DBTypeOracleOLE = 12,
    DBTypeOracleMSDAORA = 13,
    DBTypeSybaseOLE = 14,
    DBTypeSybaseODBC = 15,
    DBTypeProgress = 16,
    DBTypeMimer = 17,
    DBTypeInformix = 18,
    DBTypeTopSpeed = 19,
    DBTypeLotusNotes = 20,
    DBTypeCADatacom = 21,
};

//! The display name of a database type ("MySQL", "Access" ...); "" for 0 and
//! for any id outside 1-21.
XString DatabaseTypeName(int databaseType);
