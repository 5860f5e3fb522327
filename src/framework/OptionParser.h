// OptionParser: binds the program's arguments to caller-owned variables.
//
// The framework declares one required positional argument (the command),
// switches and long options whose value is optional, then parses once.
// Accepted: "--name" for a switch; "--name=value", "--name value" or "--name"
// alone (which stores the option's default) for an option. Every problem is
// reported through qWarning and makes parseArguments return false; a bare
// "--" additionally asks the caller to end the process with exit code 2.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class OptionParser {
public:
    //! appName = file name of argv[0]; the arguments are argv[1..], as UTF-8.
    OptionParser(int argc, char** argv);

    //! Declares a switch; a given switch sets *target to true.
    void registerSwitch(const QString& name, bool* target);
    //! Declares an option whose value is optional; `def` is stored when the
    //! option is given without a value.
    void registerOption(const QString& name, QString* target, const QString& def);
    //! Declares the required positional argument; *target becomes null until
    //! the argument is seen.
    void registerArgument(const QString& name, QString* target);

    QString appName() const { return appName_; }
    const QStringList& arguments() const { return args_; }

    //! True when the command line was accepted. Targets of options that do
    //! not appear are left untouched; on failure, targets already written
    //! keep their values.
    bool parseArguments();

    //! True after a bare "--": the caller must stop with exit code 2.
    bool endOfOptionsRequested() const { return endOfOptions_; }

    //! Overwrites with "*", in the argument vector given to the constructor,
    //! every value that the parse read for one of the options names (each
    //! occurrence, "--name=value" or "--name value"), so that the process
    //! list (/proc/PID/cmdline) no longer shows it; the option names stay.
    //! The values already stored in the targets are not affected.
    void maskValues(const QStringList& names) const;

private:
    struct OptionDecl {
        bool isSwitch = false;
        QString name;
        bool* switchTarget = nullptr;
        QString* target = nullptr;
        QString def;
    };

    const OptionDecl* findLong(const QString& name) const;

    // Where a value came from: the index into args_, and whether it followed
    // "=" in the option's own argument.
    struct ValueSource {
        QString name;
        int arg = -1;
        bool attached = false;
    };

    QList<OptionDecl> options_;
    QStringList args_;
    char** argv_ = nullptr;
    QList<ValueSource> sources_;
    QString appName_;
    int requiredCount_ = 0;
    OptionDecl requiredArg_;
    bool endOfOptions_ = false;
};
