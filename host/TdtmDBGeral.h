#pragma once

#include "platform/data/DatabaseUrl.h"

#include <QObject>
#include <QSqlDatabase>

// The host's data module: it holds the database connection that the session,
// the local cache and the screens' queries use. The connection is the named
// Qt SQL connection "dtmDBGeral"; a second connection to the same database is
// opened as Qt's default connection, which is what a TADOIBQuery uses when its
// owner sets no connection. Only one data module may be open at a time.
class TdtmDBGeral : public QObject
{
    Q_OBJECT
public:
    static QString connectionName(); // "dtmDBGeral"

    explicit TdtmDBGeral(QObject *parent = nullptr);
    ~TdtmDBGeral() override; // closes

    // Opens both connections from a database URL (sqlite:PATH or
    // postgresql://...). Throws std::runtime_error with a clear message (the
    // URL without its password) when the URL is bad or the database cannot be
    // opened; nothing stays open then.
    void open(const QString &url);
    void close();
    bool isOpen() const;

    QSqlDatabase database() const; // the "dtmDBGeral" connection; invalid while closed
    DatabaseUrl url() const { return m_url; }

private:
    DatabaseUrl m_url;
    bool m_open = false;
    bool m_ownsDefault = false;
};
