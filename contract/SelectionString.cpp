#include "contract/SelectionString.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

SelectionString SelectionString::parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == QLatin1String("T"))
        return all();
    return listOf(trimmed.split(QLatin1Char('_'), Qt::SkipEmptyParts));
}

SelectionString SelectionString::all()
{
    SelectionString selection;
    selection.m_kind = Kind::All;
    return selection;
}

QString SelectionString::text() const
{
    switch (m_kind) {
    case Kind::Empty:
        break;
    case Kind::All:
        return QStringLiteral("T");
    case Kind::List:
        return QLatin1Char('_') + m_keys.join(QLatin1Char('_')) + QLatin1Char('_');
    }
    return QString();
}

SelectionString SelectionString::listOf(const QStringList &keys)
{
    SelectionString selection;
    QSet<QString> seen;
    for (const QString &key : keys) {
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        selection.m_keys.append(key);
    }
    selection.m_kind = selection.m_keys.isEmpty() ? Kind::Empty : Kind::List;
    return selection;
}

QString SelectionString::keysJson() const
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(m_keys)).toJson(QJsonDocument::Compact));
}

QString SelectionString::keyTable(const SqlDialect &dialect)
{
    switch (dialect.engine()) {
    case SqlDialect::Engine::SQLite:
        return QStringLiteral("SELECT value AS KEYVALUE FROM json_each(?)");
    case SqlDialect::Engine::PostgreSQL:
        return QStringLiteral(
            "SELECT KEYVALUE FROM json_array_elements_text(CAST(? AS json)) AS K(KEYVALUE)");
    }
    return QString();
}
