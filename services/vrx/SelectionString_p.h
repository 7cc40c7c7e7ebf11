#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

// The pickers' selection strings: "" nothing, "T" all, "_k1_k2_..._" a list.

// The keys of a selection string, trimmed.
QSet<QString> selectionKeys(const QString &selection);
// Whether the selection is "T", all.
bool selectsAll(const QString &selection);
// "_k1_k2_..._" with the keys of the rows for which `checked` is true, in
// row order; "" when there is none.
QString selectionOf(const QStringList &keys, const std::function<bool(int row)> &checked);
