// ODBCQuery: building up and clearing the query model.
#include "ODBCQuery.h"

// The table keeps sqlName when it is given, else name. ODBCTable's constructor then turns an empty
// alias into that same name, so AddTable("", "Pupils", "") sets sqlName, lookupName and alias all
// to "Pupils".
ODBCTable* ODBCQuery::AddTable(const XString& sqlName, const XString& name, const XString& alias) {
    auto* table = new ODBCTable(sqlName.isEmpty() ? name : sqlName, name, alias);
    tables_.append(table);
    return table;
}

ODBCField* ODBCQuery::AddField(ODBCTable* table, const XString& name) {
    // The post-increment gives the first selected field sequence 0 and the next one 1, matching
    // its select-list position until Clear resets the counter.
    auto* field = new ODBCField(table, name, nextFieldSequence_++);
    fields_.append(field);
    return field;
}

ODBCField* ODBCQuery::AddOperandField(ODBCTable* table, const XString& name) {
    // Operand fields have a list of their own, so they never reach the select list and use no
    // sequence number.
    auto* field = new ODBCField(table, name, -1);
    operandFields_.append(field);
    return field;
}

ODBCCondition* ODBCQuery::AddCondition(ODBCField* left, const XString& conjunction,
                                       const XString& op, const XString& value) {
    auto* condition = new ODBCCondition;
    condition->conjunction = conjunction;
    condition->left = left;
    condition->op = op;
    condition->value = value;
    conditions_.append(condition);
    return condition;
}

ODBCCondition* ODBCQuery::AddJoin(ODBCField* left, ODBCField* right, const XString& conjunction,
                                  const XString& op) {
    auto* condition = new ODBCCondition;
    condition->conjunction = conjunction;
    condition->left = left;
    condition->op = op;
    condition->right = right;
    conditions_.append(condition);
    return condition;
}

ODBCOrder* ODBCQuery::AddOrder(ODBCField* field) {
    auto* order = new ODBCOrder;
    order->field = field;
    orders_.append(order);
    return order;
}

void ODBCQuery::RemoveLastCondition() {
    if (conditions_.isEmpty())
        return;
    // The condition is moved, not deleted, so Clear still frees it later.
    removedConditions_.append(conditions_.at(conditions_.count() - 1));
    conditions_.removeAt(conditions_.count() - 1);
}

void ODBCQuery::Clear() {
    nextFieldSequence_ = 0;
    // Everything the Add methods created, removed conditions included, is deleted here, and any
    // pointer a caller still holds is invalid afterwards.
    tables_.deleteAll();
    fields_.deleteAll();
    conditions_.deleteAll();
    orders_.deleteAll();
    operandFields_.deleteAll();
    removedConditions_.deleteAll();
}
