// XPrefs: the two-level preference store on INI files.
#include "XPrefs.h"

#include "XException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

// Guards both override roots, because setRoots may change them while userRoot or machineRoot reads
// them from another thread.
std::mutex rootsMutex;
// An empty override means the default root applies.
QString userRootOverride;
QString machineRootOverride;

// Goes through XString's own code-page-to-UTF-16 conversion, so the bytes are taken in XString's
// code page, not as UTF-8.
QString toQString(const char* text) {
    return QString::fromStdU16String(XString(text).toWide());
}

// The reverse of toQString: UTF-16 back to XString's code page through fromWide.
XString fromQString(const QString& text) {
    return XString::fromWide(text.toStdU16String());
}

// The override is copied out while the mutex is held, so the root returned stays valid if setRoots
// runs right after.
QString userRoot() {
    {
        std::lock_guard<std::mutex> lock(rootsMutex);
        if (!userRootOverride.isEmpty())
            return userRootOverride;
    }
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // A relative XDG_CONFIG_HOME is to be ignored, as the XDG rules say;
    // taken as it is, the per-user file would land below the working
    // directory.
    if (!QDir::isAbsolutePath(root))
        return QDir::homePath() + QStringLiteral("/.config");
    return root;
}

QString machineRoot() {
    {
        std::lock_guard<std::mutex> lock(rootsMutex);
        if (!machineRootOverride.isEmpty())
            return machineRootOverride;
    }
    // Only the first absolute entry counts: "rel:/etc/a:/opt/b" yields "/etc/a". Relative and
    // empty entries are skipped, and when none is left the default folder is used.
    const QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    for (const QString& dir : dirs.split(u':', Qt::SkipEmptyParts))
        if (dir.startsWith(u'/'))
            return dir;
    return QStringLiteral("/etc/xdg");
}

struct KeyParts {
    QString file;  // organisation/application.ini below a root
    QString group; // the rest of the key path, "/"-separated
};

// Both separators split the key, and doubled separators leave no empty parts. Example:
// "a\\b\\c\\d" gives file "a/b.ini" and group "c/d". "Software/a" gives "a/a.ini" with an empty
// group, because a missing application part repeats the organisation. A key of only "Software", or
// of nothing, raises.
KeyParts splitKey(const char* key) {
    QStringList parts = toQString(key).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.first().compare(u"Software", Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    if (parts.isEmpty())
        raiseError(0, "Preference key names no application: %s", key ? key : "");
    KeyParts result;
    const QString organisation = parts.takeFirst();
    const QString application = parts.isEmpty() ? organisation : parts.takeFirst();
    result.file = organisation + u'/' + application + QStringLiteral(".ini");
    result.group = parts.join(u'/');
    return result;
}

// Makes sure the file exists, with its folders. Returns 0 or the errno of the
// step that failed.
int createFile(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath creates every missing folder, but it may fail without setting errno, hence the EACCES
    // fallback.
    if (!QDir().mkpath(folder))
        return errno ? errno : EACCES;
    const QByteArray native = QFile::encodeName(path);
    // There is no O_TRUNC, so an existing file keeps its contents; this open only makes sure the
    // file is there and can be written.
    int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

// Values are stored as "group/name" in the INI file; an empty group puts them at the top level.
QString valueKey(const XString& group, const char* name) {
    const QString value = toQString(name);
    return group.isEmpty() ? value : toQString(group.c_str()) + u'/' + value;
}

} // namespace

// Registration runs in the base constructor, before a derived item's own members exist; the owner
// calls load and save only later.
XPrefItem::XPrefItem(XPrefs* owner, const char* valueName) : valueName_(valueName), owner_(owner) {
    if (owner_)
        owner_->addItem(this);
}

// Unlinks itself so the owner's list never holds a destroyed item.
XPrefItem::~XPrefItem() {
    if (owner_)
        owner_->removeItem(this);
}

XPrefVersion::XPrefVersion(XPrefs* owner, const char* valueName, unsigned value)
    : XPrefItem(owner, valueName), XVersion(value) {}

// An absent or empty stored value keeps the version already held.
void XPrefVersion::load() {
    const XString text = owner()->readString(valueName().c_str());
    if (!text.isEmpty())
        setText(text.c_str());
}

void XPrefVersion::save() {
    owner()->writeString(valueName().c_str(), format().c_str());
}

// items_ is already null when version_, the last member, is built, so version_ becomes the first
// item; items of derived sets follow it in construction order.
XPrefs::XPrefs(const char* key, unsigned currentVersion)
    : key_(key), currentVersion_(currentVersion),
      version_(this, "Version", XVersion::parse("0.0.0.0")) {}

XPrefs::~XPrefs() {
    close();
}

// Walks a pointer to each link field until the null one, so an empty and a non-empty list take the
// same path; registration order becomes load and save order.
void XPrefs::addItem(XPrefItem* item) {
    XPrefItem** link = &items_;
    while (*link)
        link = &(*link)->next_;
    *link = item;
}

// An item that is not in the list is ignored.
void XPrefs::removeItem(XPrefItem* item) {
    for (XPrefItem** link = &items_; *link; link = &(*link)->next_) {
        if (*link == item) {
            *link = item->next_;
            return;
        }
    }
}

// Saving sets version_ to the current version and saves it along with the other items, in list
// order. Loading reads version_ alone first and skips it in the loop, so it is not read twice. The
// other items load only when the stored version matches.
bool XPrefs::loadOrSaveAll(bool save) {
    open(save ? WriteAccess : ReadAccess);
    if (save) {
        version_.setValue(currentVersion_);
        for (XPrefItem* item = items_; item; item = item->next_)
            item->save();
    } else {
        version_.load();
        if (version_.value() == currentVersion_)
            for (XPrefItem* item = items_; item; item = item->next_)
                if (item != &version_)
                    item->load();
    }
    close();
    return true;
}

// Builds file paths only; nothing is opened or created.
XString XPrefs::userFile(const char* key) {
    return fromQString(QDir::cleanPath(userRoot() + u'/' + splitKey(key).file));
}

XString XPrefs::machineFile(const char* key) {
    return fromQString(QDir::cleanPath(machineRoot() + u'/' + splitKey(key).file));
}

void XPrefs::setRoots(const char* userRootPath, const char* machineRootPath) {
    std::lock_guard<std::mutex> lock(rootsMutex);
    userRootOverride = userRootPath ? toQString(userRootPath) : QString();
    machineRootOverride = machineRootPath ? toQString(machineRootPath) : QString();
}

// Any earlier open state is closed first, so a second open reads the files again.
bool XPrefs::open(int access) {
    close();
    const KeyParts parts = splitKey(key_.c_str());
    group_ = fromQString(parts.group);

    const QString userPath = QDir::cleanPath(userRoot() + u'/' + parts.file);
    if (int error = createFile(userPath))
        throw XException(std::strerror(error));
    user_ = std::make_unique<QSettings>(userPath, QSettings::IniFormat);

    const QString machinePath = QDir::cleanPath(machineRoot() + u'/' + parts.file);
    const QByteArray native = QFile::encodeName(machinePath);
    // For reading, the machine level is used only when its file already exists and can be read.
    // For writing, the file must also be creatable and writable. When either check fails, for
    // example for lack of permission under the root, the level is dropped without error.
    bool machineUsable = ::access(native.constData(), R_OK) == 0;
    if (access & WriteAccess)
        machineUsable = createFile(machinePath) == 0 && ::access(native.constData(), W_OK) == 0;
    if (machineUsable)
        machine_ = std::make_unique<QSettings>(machinePath, QSettings::IniFormat);
    return true;
}

void XPrefs::close() {
    // Destroying the settings objects writes what was changed; failures of
    // that write are not reported, as for every preference write.
    machine_.reset();
    user_.reset();
}

bool XPrefs::isOpen() const {
    return user_ != nullptr;
}

bool XPrefs::isMachineLevelOpen() const {
    return machine_ != nullptr;
}

int XPrefs::readInt(const char* name, int defaultValue) const {
    const QString key = valueKey(group_, name);
    // User level first. A user value that is not an integer falls through to the machine level
    // instead of giving defaultValue: user "abc" and machine "7" give 7.
    for (const QSettings* level : {user_.get(), machine_.get()}) {
        if (!level)
            continue;
        const QVariant value = level->value(key);
        bool ok = false;
        const int number = value.isValid() ? value.toInt(&ok) : 0;
        if (ok)
            return number;
    }
    return defaultValue;
}

XString XPrefs::readString(const char* name) const {
    const QString key = valueKey(group_, name);
    for (const QSettings* level : {user_.get(), machine_.get()}) {
        // contains decides, so a user value holding empty text still wins over the machine value.
        if (level && level->contains(key))
            return fromQString(level->value(key).toString());
    }
    return XString();
}

void XPrefs::writeInt(const char* name, int value) {
    const QString key = valueKey(group_, name);
    // The same value goes to every open level; the files are written when close destroys the
    // settings objects.
    for (QSettings* level : {user_.get(), machine_.get()})
        if (level)
            level->setValue(key, value);
}

void XPrefs::writeString(const char* name, const char* text) {
    const QString key = valueKey(group_, name);
    const QString value = toQString(text);
    for (QSettings* level : {user_.get(), machine_.get()})
        if (level)
            level->setValue(key, value);
}

// Opens and closes around the read, so it also ends any open() made before it.
void XPrefs::readVersion(const char* name, XVersion& version) {
    open(ReadAccess);
    const XString text = readString(name);
    close();
    if (!text.isEmpty())
        version.setText(text.c_str());
}

// Like readVersion, this closes any earlier open state when it finishes.
void XPrefs::writeVersion(const char* name, const XVersion& version) {
    open(WriteAccess);
    writeString(name, version.format().c_str());
    close();
}
