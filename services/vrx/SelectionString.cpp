#include "services/vrx/SelectionString_p.h"

QSet<QString> selectionKeys(const QString &selection)
{
    QSet<QString> keys;
    for (const QString &key : selection.split(QLatin1Char('_'), Qt::SkipEmptyParts)) {
        if (!key.trimmed().isEmpty())
            keys.insert(key.trimmed());
    }
    return keys;
}

bool selectsAll(const QString &selection)
{
    return selection.trimmed() == QLatin1String("T");
}

QString selectionOf(const QStringList &keys, const std::function<bool(int row)> &checked)
{
    QString selection;
    for (int row = 0; row < keys.size(); ++row) {
        if (checked(row))
            selection += keys.at(row) + QLatin1Char('_');
    }
    return selection.isEmpty() ? QString() : QLatin1Char('_') + selection;
}
