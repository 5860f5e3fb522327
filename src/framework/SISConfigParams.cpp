// SISConfig: the parameter registry, requirement checks and the params and test commands.
#include "SISConfig.h"

#include <exception>

// Registers the key as a switch or option name, then creates or updates its record through
// setParam and adds implied dependencies. For a password key containing "encode", the name with
// every "encode" removed is also registered as an option. For example, "passwordencode" also adds
// "password". Returns null when setParam finds no such group.
BridgeParam* SISConfig::addParam(const QString& group, const QString& key, const QString& paramname,
                                 const QString& type, const QString& help) {
    const QString method = "SISConfig::addParam";
    if (type == "switch")
        switchNames_ << key;
    else
        optionNames_ << key;

    if (type == "password") {
        QString plain = key;
        plain.remove("encode");
        // An unchanged copy means the key holds no "encode", so only the warning is logged and no
        // plain name is added.
        if (plain == key)
            emit writeLog(LogWarning,
                          "Parameter: " + key +
                              " is a Password style parameter, but does not use 'encode' this "
                              "means it will not be encoded.",
                          method);
        else
            optionNames_ << plain;
    }

    QString shown = paramname;
    // Only flag names are capped. A 20-character flag paramname is logged as an error and kept as
    // its first 15 characters; other types keep any length.
    if (type == "flag" && shown.size() > 15) {
        emit writeLog(LogError, "Parameter: " + key + " has a paramname that is too long: " + shown,
                      method);
        shown.truncate(15);
    }

    BridgeParam* record = setParam(group, key, shown, type, help);
    // A null record, from an unknown group, gets no dependencies and is returned as it is.
    if (record) {
        // A school or year declared after a district depends on it.
        if (optionNames_.contains("district") && (key == "school" || key == "year"))
            record->dependencies.insert("district", QString());
        // A year depends on school whatever was declared before it, so a year declared after a
        // district ends up with both keys. Only the keys are used; the inserted values stay empty.
        if (key == "year")
            record->dependencies.insert("school", QString());
    }
    return record;
}

// Searches only the named group's list. A record with this key there is updated in place and the
// same pointer is returned; otherwise a new record is built, so the same key under another group
// makes a second record. An unregistered group logs an error and returns null.
BridgeParam* SISConfig::setParam(const QString& group, const QString& key, const QString& paramname,
                                 const QString& type, const QString& help) {
    auto found = groups_.find(group);
    if (found == groups_.end()) {
        emit writeLog(LogError,
                      "Tried to set a parameter for a non-existant group, please contact "
                      "Veltrana Support.",
                      "SISConfig::setParam");
        return nullptr;
    }
    for (BridgeParam* existing : std::as_const(*found)) {
        if (existing->key == key) {
            existing->paramname = paramname;
            existing->group = group;
            existing->type = type;
            existing->help = help;
            return existing;
        }
    }
    // paramStore_ owns each record through its unique_ptr; groups_ and params_ keep raw pointers
    // to the same object, valid while the store holds it.
    auto record = std::make_unique<BridgeParam>();
    record->key = key;
    record->paramname = paramname;
    record->group = group;
    record->type = type;
    record->help = help;
    BridgeParam* raw = record.get();
    paramStore_.push_back(std::move(record));
    found->append(raw);
    params_.insert(key, raw);
    return raw;
}

// Each call adds one alternative set of keys for the name. checkRequirements passes the name when
// any single set has all its keys given.
void SISConfig::addRequiredSet(const QString& name, const QStringList& keys) {
    requiredSets_[name].append(keys);
}

// Groups listed here are checked recursively before the name's own sets, and the first one that
// fails decides the result.
void SISConfig::addRequiredGroup(const QString& name, const QString& group) {
    requiredGroups_[name].append(group);
}

// Returns 0 when the key is empty or its option has a value; otherwise it queues exactly one
// missing line and returns 1.
int SISConfig::checkParamPresent(const QString& key) {
    if (key.isEmpty() || !option(key).isEmpty())
        return 0;
    if (const BridgeParam* record = param(key)) {
        emit writeMissing(key, record->paramname + " missing or blank.");
        return 1;
    }
    // A password may be required by its plain or its encoded name.
    QString plain = key;
    plain.remove("encode");
    // Lookup falls back to the encoded name, then to the plain one. For key "password" with only
    // "passwordencode" registered, the line names "passwordencode" and its paramname; with neither
    // registered, the key itself gets a generic text.
    const BridgeParam* related = param(key + "encode");
    if (!related)
        related = param(plain);
    if (related)
        emit writeMissing(related->key, related->paramname + " missing or blank.");
    else
        emit writeMissing(key, "Missing or blank.");
    return 1;
}

// A name with no sets passes once its required groups pass. Take sets {"dsn","user"} and {"file"}:
// a run giving dsn and file queues a missing line for user, then passes on the second set. The
// queued line stays pending, so callers clear messages after a pass.
int SISConfig::checkRequirements(const QString& name) {
    for (const QString& group : requiredGroups_.value(name)) {
        if (group.isEmpty())
            continue;
        const int result = checkRequirements(group);
        if (result != 0)
            return result;
    }
    const QList<QStringList> sets = requiredSets_.value(name);
    if (sets.isEmpty())
        return 0;
    for (const QStringList& keys : sets) {
        int missing = 0;
        // Every key is checked so that each missing one is reported.
        for (const QString& key : keys)
            missing += checkParamPresent(key);
        if (missing == 0)
            return 0;
    }
    emit writeWarning(name, "Required parameter missing.");
    return 1;
}

// Without paramkey, lists every parameter of the option "group", in registration order, inside a
// progress bracket. With paramkey, it checks the groups required by that parameter's group, then
// the parameter's dependencies, and only then answers through paramInfo. Each failure sets
// message, writes an empty bracket and returns nonzero.
int SISConfig::commandParams(QString& message) {
    const QString paramkey = option("paramkey");
    if (paramkey.isEmpty()) {
        const QString group = option("group");
        // An empty or unregistered group name takes this branch.
        if (!groups_.contains(group)) {
            message = "No parameters for this group";
            emit writeWarning("group", message);
            emit writeProgress("start_progress", 0);
            emit writeProgress("end_progress", -1);
            return 1;
        }
        const QList<BridgeParam*> list = groups_.value(group);
        emit writeProgress("start_progress", int(list.size()));
        for (const BridgeParam* record : list)
            emit writeParams(record->key, record->type, record->paramname, record->help);
        emit writeProgress("end_progress", -1);
        return 0;
    }

    BridgeParam* record = param(paramkey);
    if (!record) {
        message = paramkey + " does not exist in this Bridge.";
        emit writeWarning("paramkey", message);
        emit writeProgress("start_progress", 0);
        emit writeProgress("end_progress", -1);
        return 1;
    }
    // Only the groups listed for the parameter's group are checked here, not that group's own
    // sets.
    for (const QString& group : requiredGroups_.value(record->group)) {
        if (group.isEmpty())
            continue;
        const int result = checkRequirements(group);
        if (result != 0) {
            emit writeProgress("start_progress", 0);
            emit writeProgress("end_progress", -1);
            message = "Requirements for group were not met, ie missing/incorrect parameters.";
            return result;
        }
    }
    // All dependencies are checked before failing, so each missing one gets its own line.
    int missing = 0;
    for (auto it = record->dependencies.cbegin(); it != record->dependencies.cend(); ++it)
        missing += checkParamPresent(it.key());
    if (missing != 0) {
        message = "Required params missing.";
        emit writeWarning("params", message);
        emit writeProgress("start_progress", 0);
        emit writeProgress("end_progress", -1);
        return 1;
    }
    // Missing lines of requirement sets that failed before a later one passed
    // explain nothing any more.
    emit clearMessages();
    return paramInfo(record, message);
}

// In validation mode, the type's canned values are written without opening a progress bracket and
// n is returned. Otherwise a bracket surrounds the type's handler and its result is returned. An
// unknown type writes an error and returns 1 in both modes.
int SISConfig::paramInfo(BridgeParam* record, QString& message) {
    const QString& type = record->type;
    const QString& key = record->key;
    int n = 0;
    if (validationMode(&n)) {
        auto list = [&](const QStringList& pairs) {
            // Items are taken two at a time as key and display name; an odd last item would be
            // skipped.
            for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
                emit writeList(type, key, pairs.at(i), pairs.at(i + 1));
        };
        if (type == "list") {
            list({"1", "List 1", "2", "List 2", "3", "List 3"});
        } else if (type == "district_list") {
            list(
                {"1", "First District (1)", "2", "Second District (2)", "3", "Third District (3)"});
        } else if (type == "school_list") {
            list({"1", "Elementary (1)", "2", "Middle (2)", "3", "High School (3)"});
        } else if (type == "year_list") {
            list({"2008", "2008-2009", "2009", "2009-2010", "2010", "2010-2011"});
        } else if (type == "file") {
            emit writeFile(key, "*.dat");
            emit writeFile(key, "*.exe");
            emit writeFile(key, "*.*");
        } else if (type == "date") {
            emit writeDate(key, "2009-09-08", "2010-06-18");
        } else {
            message = "No parameter return set for type: " + type;
            emit writeError("No Parameter Return Type Set", message);
            emit writeProgress("end_progress", -1);
            return 1;
        }
        return n;
    }

    // The district, school and year handlers in this class only warn and return 1, so those types
    // fail here.
    emit writeProgress("start_progress", 0);
    int result = 0;
    if (type == "list") {
        result = listValues(key);
    } else if (type == "district_list") {
        result = districtList(key);
    } else if (type == "school_list") {
        result = schoolList(key);
    } else if (type == "year_list") {
        result = yearList(key);
    } else if (type == "file") {
        result = fileFilters(record);
    } else if (type == "date") {
        result = dateRange(record);
    } else {
        message = "No parameter return set for type: " + type;
        emit writeError("No Parameter Return Type Set", message);
        result = 1;
    }
    emit writeProgress("end_progress", -1);
    return result;
}

// Requirements are checked inside the bracket before the bridge runs. On failure, a "fail" test
// line is written and the check's result is returned without calling testGroup.
int SISConfig::commandTest(const QString& group, QString& message) {
    emit writeProgress("start_progress", 0);
    int result = checkRequirements(group);
    if (result != 0) {
        message = "Parameter not valid.";
        emit writeTest("fail", group, message);
        emit writeProgress("end_progress", -1);
        return result;
    }
    // The group is satisfied: missing lines of sets that failed before the
    // one that passed must not precede the bridge's answer.
    emit clearMessages();
    // Bridges report failures by result; an exception that still escapes is
    // reported to the host and counts as a failed test, never as a success.
    try {
        result = testGroup(group, message);
    } catch (const std::exception& e) {
        // The exception text is decoded from the local 8-bit encoding.
        message = QString::fromLocal8Bit(e.what());
        emit writeError("Bridge Problem", message);
        result = 1;
    } catch (...) {
        message = "Bridge threw an uncaught exception, please contact Veltrana Software Support "
                  "to fix this issue.";
        emit writeError("Bridge Problem", message);
        result = 1;
    }
    emit writeProgress("end_progress", -1);
    return result;
}

// Writes three fixed entries. The result is n in validation mode and 0 otherwise.
int SISConfig::listValues(const QString& key) {
    emit writeList("list", key, "1", "List 1");
    emit writeList("list", key, "2", "List 2");
    emit writeList("list", key, "3", "List 3");
    int n = 0;
    return validationMode(&n) ? n : 0;
}

int SISConfig::paramHandlerMissing(const QString& name) {
    emit writeError("Bridge Problem",
                    "Method to handle paramater has not been defined for: " + name);
    return 1;
}

// districtList, schoolList and yearList only warn with the key and return 1.
int SISConfig::districtList(const QString& key) {
    emit writeWarning("Not defined", "Tried to call undefined method: " + key);
    return 1;
}

int SISConfig::schoolList(const QString& key) {
    emit writeWarning("Not defined", "Tried to call undefined method: " + key);
    return 1;
}

int SISConfig::yearList(const QString& key) {
    emit writeWarning("Not defined", "Tried to call undefined method: " + key);
    return 1;
}

// Called once per configuration block by commandDefaults; here it only warns with the element's
// tag name.
void SISConfig::bridgeDefaults(const QDomElement& schoolConf) {
    emit writeWarning("Not defined", "Tried to call undefined method: " + schoolConf.tagName());
}

// Writes one file line per stored filter. With no values it writes nothing and still returns 0.
int SISConfig::fileFilters(BridgeParam* record) {
    for (const QString& value : std::as_const(record->values))
        emit writeFile(record->key, value);
    return 0;
}

// No values passes silently. Exactly two are written as start and end dates; one value or three
// give an error and 1.
int SISConfig::dateRange(BridgeParam* record) {
    if (record->values.isEmpty())
        return 0;
    if (record->values.size() == 2) {
        emit writeDate(record->key, record->values.at(0), record->values.at(1));
        return 0;
    }
    emit writeError("Date Settings Incorrect",
                    "Incorrect bridge settings for this date parameter: " + record->key);
    return 1;
}
