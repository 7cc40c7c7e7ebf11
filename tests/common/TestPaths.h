#pragma once

#include <QProcessEnvironment>
#include <QString>

// Where the build put things; ctest sets these for every test (see krd_add_test).
namespace TestPaths {

inline QString fromEnv(const char *name)
{
    return QProcessEnvironment::systemEnvironment().value(QString::fromLatin1(name));
}

inline QString binDir()
{
    return fromEnv("KRD_BIN_DIR");
}
inline QString modulesDir()
{
    return fromEnv("KRD_MODULES_DIR");
}
inline QString sourceDir()
{
    return fromEnv("KRD_SOURCE_DIR");
}

// URL of the PostgreSQL server that ./test.sh starts for the run
// (postgresql://USER@127.0.0.1:PORT/postgres), empty when there is none.
inline QString postgresUrl()
{
    return fromEnv("KRD_TEST_PG_URL");
}

} // namespace TestPaths
