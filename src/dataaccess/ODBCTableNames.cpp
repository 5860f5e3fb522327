// ODBCTableNames: stored table names found without regard to letter case.
#include "ODBCTableNames.h"

#include "XException.h"

void ODBCTableNames::Clear() {
    names_.clear();
    count_ = 0;
    read_ = false;
}

void ODBCTableNames::Add(const XString& storedName) {
    names_[Key(storedName)].push_back(storedName);
    ++count_;
    read_ = true;
}

XString ODBCTableNames::StoredName(const XString& name) const {
    const auto found = names_.find(Key(name));
    if (found == names_.end())
        return name;
    const std::vector<XString>& stored = found->second;
    if (stored.size() == 1)
        return stored.front();
    XString list;
    for (std::size_t i = 0; i < stored.size(); ++i)
        list += XString(i == 0 ? "" : (i + 1 == stored.size() ? " and " : ", ")) + stored[i];
    throw XException(("The tables " + list + " differ only in letter case, so the name " + name +
                      " does not tell them apart: rename or drop all but one")
                         .c_str());
}

std::string ODBCTableNames::Key(const XString& name) {
    // Windows MySQL servers fold table names with the file system's rules;
    // Quorvex table names are ASCII, for which these are the C rules.
    return std::string(name.lower().c_str());
}
