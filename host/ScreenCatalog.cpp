#include "host/ScreenCatalog.h"

#include <QDir>
#include <QFile>
#include <algorithm>

QString ScreenCatalog::Entry::menuText() const
{
    return title.isEmpty() ? code : code + QStringLiteral(" - ") + title;
}

QString ScreenCatalog::titleBeside(const QString &modulesDir, const QString &package)
{
    QFile file(QDir(modulesDir).filePath(package + QStringLiteral(".title")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readLine()).trimmed();
}

QList<ScreenCatalog::Entry> ScreenCatalog::entries(const QString &modulesDir)
{
    QList<Entry> result = knownScreens();
    const QStringList files
        = QDir(modulesDir).entryList({ QStringLiteral("PKG_*.so") }, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        Q_ASSERT(file.endsWith(QLatin1String(".so"))); // the filter's suffix, chopped below
        const QString package = file.chopped(3);
        const bool known = std::any_of(result.cbegin(), result.cend(),
            [&](const Entry &entry) { return entry.package == package; });
        if (!known)
            result << Entry { package.mid(4), titleBeside(modulesDir, package), package };
    }
    std::sort(result.begin(), result.end(),
        [](const Entry &a, const Entry &b) { return a.code < b.code; });
    return result;
}
