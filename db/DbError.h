#pragma once

#include <QString>
#include <stdexcept>

// A failure of the schema, migration, demo-loading or checksum code, with a
// message that says what failed and on which input.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message)
        : std::runtime_error(message.toStdString())
    { }
    QString message() const { return QString::fromStdString(what()); }
};
