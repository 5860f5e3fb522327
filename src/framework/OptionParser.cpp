// OptionParser: a token stack with one pending optional value.
#include "OptionParser.h"

#include <QFileInfo>
#include <QtGlobal>

#include <cstring>

// args_ holds argv[1..], so args_[i] is argv[i + 1]; argv_ is kept because maskValues writes into
// it.
OptionParser::OptionParser(int argc, char** argv) : argv_(argv) {
    if (argc > 0 && argv[0])
        appName_ = QFileInfo(QString::fromUtf8(argv[0])).fileName();
    for (int i = 1; i < argc; ++i)
        args_ << QString::fromUtf8(argv[i]);
}

void OptionParser::registerSwitch(const QString& name, bool* target) {
    OptionDecl decl;
    decl.isSwitch = true;
    decl.name = name;
    decl.switchTarget = target;
    options_ << decl;
}

void OptionParser::registerOption(const QString& name, QString* target, const QString& def) {
    OptionDecl decl;
    decl.name = name;
    decl.target = target;
    decl.def = def;
    options_ << decl;
}

// parseArguments treats a non-null target as the argument already seen, both for the final check
// and for rejecting a second plain argument.
void OptionParser::registerArgument(const QString& name, QString* target) {
    requiredArg_.name = name;
    requiredArg_.target = target;
    ++requiredCount_;
    *target = QString();
}

// Linear search; the returned pointer points into options_ and stays valid only while no further
// option is registered.
const OptionParser::OptionDecl* OptionParser::findLong(const QString& name) const {
    for (const OptionDecl& decl : options_) {
        if (decl.name == name)
            return &decl;
    }
    return nullptr;
}

bool OptionParser::parseArguments() {
    enum Kind { End, LongOption, ShortOption, Plain };

    // The back of the list is the top of the stack: the first argument is
    // taken first, and split-off parts are pushed back to be taken next. A
    // value split off "--name=value" is always a plain argument, so that a
    // value beginning with "-" can be given that way.
    struct Token {
        QString text;
        bool attached = false;
        int arg = -1;
    };
    QList<Token> stack;
    // Pushing from the last argument down puts the first argument on top, so takeLast yields them
    // in command-line order; arg records each token's index in args_.
    for (qsizetype i = args_.size() - 1; i >= 0; --i)
        stack << Token{args_[i], false, int(i)};
    sources_.clear();

    const OptionDecl* pending = nullptr;
    bool endSeen = false;

    for (;;) {
        // An empty stack is first handed through once as an End token so that a pending option
        // receives its default; only then does endSeen end the loop here.
        if (stack.isEmpty() && endSeen) {
            if (requiredCount_ == 0 || !requiredArg_.target->isNull())
                return true;
            qWarning("Lacking required argument");
            return false;
        }

        Kind kind = End;
        QString token;
        QString name;
        bool split = false;
        Token next;
        if (!stack.isEmpty()) {
            next = stack.takeLast();
            token = next.text;
            if (next.attached) {
                kind = Plain;
            } else if (token.startsWith("--")) {
                kind = LongOption;
                name = token.mid(2);
                if (name.isEmpty()) {
                    qWarning("'--' feature not supported, yet");
                    endOfOptions_ = true;
                    return false;
                }
                // Example: "--user=bob" gives the name "user" and pushes "bob" as attached, so it
                // is taken next as a Plain value even if it starts with "-".
                const qsizetype eq = name.indexOf('=');
                if (eq >= 0) {
                    stack << Token{name.mid(eq + 1), true, next.arg};
                    name.truncate(eq);
                    split = true;
                }
            } else if (token.size() == 1) {
                kind = Plain;
            } else if (token.startsWith('-')) {
                kind = ShortOption;
                name = token.mid(1, 1);
                // The remaining letters are pushed back as another token, but any short option
                // ends the parse below.
                if (token.size() > 2)
                    stack << Token{token.mid(2), false, -1};
            } else {
                kind = Plain;
            }
        }

        const OptionDecl* decl = nullptr;
        if (kind == LongOption) {
            decl = findLong(name);
            if (!decl) {
                qWarning("Unknown option --%s", name.toUtf8().constData());
                return false;
            }
        } else if (kind == ShortOption) {
            // No option has a one-letter name.
            qWarning("Unknown option -%c", name.toLatin1().at(0));
            return false;
        }

        // A pending option takes the next plain token as its value and records where that came
        // from for maskValues; any other token makes it take its default.
        if (pending) {
            if (kind == Plain) {
                *pending->target = token;
                sources_ << ValueSource{pending->name, next.arg, next.attached};
                pending = nullptr;
                continue;
            }
            *pending->target = pending->def;
            pending = nullptr;
            if (kind == End) {
                endSeen = true;
            } else {
                // Undo the split so the whole token is classified again.
                if (split)
                    stack.removeLast();
                // Example: "--user --verbose" stores user's default, then "--verbose" is pushed
                // back whole and handled as a switch on the next pass.
                stack << Token{token, false, next.arg};
            }
            continue;
        }

        switch (kind) {
        case Plain:
            // Without a registered argument, a plain token is accepted and ignored.
            if (requiredCount_ > 0) {
                if (!requiredArg_.target->isNull()) {
                    qWarning("Too many arguments --%s", token.toUtf8().constData());
                    return false;
                }
                *requiredArg_.target = token;
            }
            break;
        case LongOption:
            if (decl->isSwitch)
                *decl->switchTarget = true;
            else
                pending = decl;
            break;
        case ShortOption:
            break;
        case End:
            endSeen = true;
            break;
        }
    }
}

void OptionParser::maskValues(const QStringList& names) const {
    for (const ValueSource& source : sources_) {
        if (!names.contains(source.name) || source.arg < 0 || source.arg >= args_.size())
            continue;
        // arg indexes args_, which starts at argv[1], hence the + 1.
        char* value = argv_[source.arg + 1];
        if (source.attached) {
            // The name holds no "=", so the value starts after the first one.
            value = std::strchr(value, '=');
            if (!value)
                continue;
            ++value;
        }
        // Each byte becomes "*", so the length stays the same and a multi-byte UTF-8 character
        // turns into several stars; "--password=abc" becomes "--password=***".
        std::memset(value, '*', std::strlen(value));
    }
}
