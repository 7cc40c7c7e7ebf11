#pragma once

#include "platform/data/SqlDialect.h"

#include <QString>
#include <QStringList>

// A selection string as the screen sends it: empty (nothing picked), "T"
// (all) or a list "_k1_k2_..._" of keys (CDFILIAL, CDCHAVE or CDPRODUTO
// texts). Keys are only ever data: they reach SQL as one bound parameter
// holding a JSON array (see keyTable), never inside the SQL text.
class SelectionString
{
public:
    enum class Kind { Empty, All, List };

    // Surrounding blanks are ignored; "T" is all; anything else is split at
    // "_" and its non-empty parts are the keys, in order and without
    // repeats. A text without any key ("_", "__") is empty.
    static SelectionString parse(const QString &text);
    static SelectionString listOf(const QStringList &keys);
    static SelectionString all();

    // The selection as the screen sends it: "", "T" or "_k1_k2_"; parse()
    // gives the same selection back.
    QString text() const;

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    bool isAll() const { return m_kind == Kind::All; }
    const QStringList &keys() const { return m_keys; } // List only

    // The keys as a compact JSON array of strings, the value to bind where
    // keyTable() puts its parameter.
    QString keysJson() const;

    // A subquery that yields one row per element of a JSON array of texts
    // bound to its single "?" parameter, in a column named KEYVALUE; for
    // "x IN (<keyTable>)". Thousands of keys cost one parameter.
    static QString keyTable(const SqlDialect &dialect);

private:
    Kind m_kind = Kind::Empty;
    QStringList m_keys;
};
