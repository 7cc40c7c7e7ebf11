#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// A list of codes pasted into a picker (Ctrl+V), as a buyer sends one: one
// per line, or apart by ";", "," or blanks. Each code is looked up among the
// texts that the picker knows for its rows (the key, the code as shown and
// as stored), ignoring letter case.
class PastedCodes
{
public:
    // The codes of the clipboard's text, in order, each once.
    static QStringList of(const QString &text);

    // `text` names `row`; a text may name several rows.
    void add(const QString &text, int row);
    // The rows that `code` names; empty when it names none.
    QList<int> rowsOf(const QString &code) const;

    // Tells in one message (without abandoning) the codes that named no row.
    static void reportUnknown(const QStringList &unknown);

private:
    QHash<QString, QList<int>> m_rows;
};
