// ODBCQuery: the in-memory description of one SELECT before it is built.
//
// The data-access object holds one query model: its tables with aliases, the
// selected fields in select-list order, the conditions and the sort keys. The
// engine fills it through ODBCDataAccess (which adds the existence checks and
// the error reporting), ODBCQueryBuilder turns it into SQL text, and the
// readers find each selected field in the result by its sequence. The model
// owns every object it hands out until Clear.
//
// The ODBC prefix marks a data-access class, as X marks the foundation and
// SIS the framework: the class serves the MS Access provider as well as ODBC.
#pragma once

#include "ODBCCondition.h"
#include "ODBCField.h"
#include "ODBCOrder.h"
#include "ODBCTable.h"
#include "XString.h"
#include "XVector.h"

class ODBCQuery {
public:
    ODBCQuery() = default;
    ODBCQuery(const ODBCQuery&) = delete;
    ODBCQuery& operator=(const ODBCQuery&) = delete;
    ~ODBCQuery() { Clear(); }

    //! Appends a table written as sqlName (name when sqlName is empty), probed
    //! as name, qualified by alias (sqlName when alias is empty).
    ODBCTable* AddTable(const XString& sqlName, const XString& name, const XString& alias);
    //! Appends a selected field; its sequence is its position in the select list.
    ODBCField* AddField(ODBCTable* table, const XString& name);
    //! A field that is only a condition operand: not selected, sequence -1.
    ODBCField* AddOperandField(ODBCTable* table, const XString& name);
    //! Appends the value condition left op value; left must not be null.
    ODBCCondition* AddCondition(ODBCField* left, const XString& conjunction, const XString& op,
                                const XString& value);
    //! Appends the join condition left op right; neither may be null.
    ODBCCondition* AddJoin(ODBCField* left, ODBCField* right, const XString& conjunction,
                           const XString& op);
    //! Appends an ascending sort on field (not null).
    ODBCOrder* AddOrder(ODBCField* field);
    //! Takes the last condition out of the WHERE clause. The object stays valid
    //! until Clear, so a caller still holding it is not left dangling.
    void RemoveLastCondition();
    //! Deletes every object of the model and starts the sequence at 0 again.
    void Clear();

    const XVector<ODBCTable>& Tables() const { return tables_; }
    const XVector<ODBCField>& Fields() const { return fields_; }
    const XVector<ODBCCondition>& Conditions() const { return conditions_; }
    const XVector<ODBCOrder>& Orders() const { return orders_; }
    int NextFieldSequence() const { return nextFieldSequence_; }

private:
    XVector<ODBCTable> tables_{5};
    XVector<ODBCField> fields_{10};
    XVector<ODBCCondition> conditions_{5};
    XVector<ODBCOrder> orders_{5};
    XVector<ODBCField> operandFields_{5};
    XVector<ODBCCondition> removedConditions_{5};
    int nextFieldSequence_ = 0;
};
