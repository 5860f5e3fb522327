// HLConfigLocator: the search for HLConfig.xml, from the data folder up to "Hollimar" and back
// down.
#include "HLConfigLocator.h"

#include <QStringList>

namespace {

const QString configName = "HLConfig.xml";

} // namespace

QString HLConfigLocator::configFileIn(const QDir& dir) {
    // Name filters of QDir ignore letter case, as the importer's own file
    // system did; special files such as FIFOs are not listed without
    // QDir::System, so opening the result cannot block.
    const QStringList names = dir.entryList(
        QStringList(configName), QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    if (names.contains(configName))
        return configName;
    return names.value(0);
}

bool HLConfigLocator::locate(const QString& dataFolder, QString& fileName, QString& stopFolder) {
    // A relative folder would be resolved against the working directory,
    // which says nothing about the importer's files.
    if (!QDir::isAbsolutePath(dataFolder)) {
        stopFolder = dataFolder;
        return false;
    }

    QDir dir(dataFolder);
    QString found = configFileIn(dir);
    if (!found.isEmpty()) {
        fileName = dir.absoluteFilePath(found);
        return true;
    }

    while (dir.dirName() != "Hollimar") {
        if (dir.isRoot() || !dir.cdUp()) {
            stopFolder = dir.path();
            return false;
        }
    }

    // Every entry, "." and ".." included: ".." followed by "Hollimar/HLQuorvex"
    // leads back into the importer's own folder. Entries are taken in name
    // order, ignoring case, so the result does not depend on the order in
    // which the file system happens to store them.
    const QString hollimar = dir.absolutePath();
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System,
                                              QDir::Name | QDir::IgnoreCase);
    for (const QString& entry : entries) {
        // A failed move leaves the folder where it was, so the final name
        // below lies in the folder entered last.
        if (!dir.cd(hollimar + "/" + entry))
            continue;
        if (!dir.cd("Hollimar/HLQuorvex"))
            continue;
        found = configFileIn(dir);
        if (!found.isEmpty()) {
            fileName = dir.absoluteFilePath(found);
            return true;
        }
    }
    fileName = dir.absoluteFilePath(configName);
    return true;
}
