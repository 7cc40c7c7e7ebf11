#pragma once

#include "services/vrx/vrx_export.h"

#include <QObject>
#include <QString>
#include <QStringList>

// A form's message catalog: lines "KEY|text" kept in their stored order.
// Owned by its form (QObject child).
class VRX_EXPORT TMessages : public QObject
{
    Q_OBJECT
public:
    explicit TMessages(QObject *owner = nullptr);

    QStringList Lines() const { return m_lines; }
    void SetLines(const QStringList &lines) { m_lines = lines; }

    // The text of the first line whose key equals `key` in any letter case:
    // everything after the line's first '|', as stored. A line without '|'
    // holds no entry. Throws std::runtime_error naming the key and the catalog
    // when no line has that key: the catalog must hold every key asked for.
    QString Msg(const QString &key) const;

private:
    QStringList m_lines;
};
