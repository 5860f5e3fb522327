// ODBCExpEngineBase: the data-access object as the base of the export engine.
//
// It fixes the option word of the data-access layer for every engine: tables
// and fields are probed for existence when the engine adds them, so that a
// missing optional field drops its column instead of failing the query.
//
// The ODBC prefix marks a data-access class, as X marks the foundation and
// SIS the framework: the class serves the MS Access provider as well as ODBC.
#pragma once

#include "ODBCDataAccess.h"

class ODBCExpEngineBase : public ODBCDataAccess {
    Q_OBJECT

public:
    //! Option word of the data-access layer: bit 0x02 probes tables and
    //! fields before they are accepted.
    static constexpr int EngineOptions = 3;

    ODBCExpEngineBase();
    ~ODBCExpEngineBase() override;
};
