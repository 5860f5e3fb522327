// BridgeParam: one parameter a bridge declares to the host.
//
// The framework keeps one record per declared key in its group list; the key
// is also the command-line option (or switch) that carries the user's choice.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

struct BridgeParam {
    //! Option name; unique across groups.
    QString key;
    //! Display name; for "label" and "header" parameters the text to show.
    QString paramname;
    //! Owning group: "global", "connection" or "school".
    QString group;
    //! Presentation type ("label", "header", "switch", "edit", "password", ...).
    QString type;
    QString help;
    //! Keys whose values must be present before this parameter's values can be
    //! listed; the mapped values are unused.
    QMap<QString, QString> dependencies;
    //! Fixed values: the filters of a "file" parameter, start and end of a "date".
    QStringList values;
};
