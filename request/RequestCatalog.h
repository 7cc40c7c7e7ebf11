#pragma once

#include <QString>
#include <QStringList>

// The screen's message catalog: each line a key, "|" and its text, in the
// stored order. The form's msgPadrao holds these lines.
namespace RequestCatalog {

QStringList lines();
// The text of `key`, in any letter case; empty for an unknown key.
QString text(const QString &key);

} // namespace RequestCatalog
