// ODBCExpEngineBase: data access with existence probes for the engine.
#include "ODBCExpEngineBase.h"

ODBCExpEngineBase::ODBCExpEngineBase() : ODBCDataAccess(EngineOptions) {}

ODBCExpEngineBase::~ODBCExpEngineBase() = default;
