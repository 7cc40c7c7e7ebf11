#pragma once

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// The file that the test packages write their calls to (KRD_TEST_PACKAGE_LOG),
// fresh for each test; reads it back as lines.
class PackageLog
{
public:
    PackageLog()
    {
        qputenv("KRD_TEST_PACKAGE_LOG", path().toLocal8Bit());
        qunsetenv("KRD_TEST_PACKAGE_MODE");
    }
    ~PackageLog()
    {
        qunsetenv("KRD_TEST_PACKAGE_LOG");
        qunsetenv("KRD_TEST_PACKAGE_MODE");
    }

    QString path() const { return m_dir.filePath(QStringLiteral("packages.log")); }
    QStringList lines() const
    {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static void setMode(const QByteArray &mode) { qputenv("KRD_TEST_PACKAGE_MODE", mode); }

private:
    QTemporaryDir m_dir;
};

// Where tests/host/CMakeLists.txt puts the test packages.
inline QString testPackagesDir()
{
    return QStringLiteral(KRD_TEST_PACKAGES_DIR);
}
