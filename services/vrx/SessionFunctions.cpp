/*
 * Forwards each call to the session that SessionServices::current() returns at that moment, so a
 * newly installed session takes effect with the next call and nothing is kept here between calls.
 */
#include "services/vrx/SessionFunctions.h"

#include "services/vrx/SessionServices.h"

bool ModuFili()
{
    return SessionServices::current().moduFili();
}

QString FiliProc()
{
    return SessionServices::current().filiProc();
}

QString Operador()
{
    return SessionServices::current().operador();
}

QDate DataProc(const QString &branch)
{
    return SessionServices::current().dataProc(branch);
}

QString WebURL()
{
    return SessionServices::current().webURL();
}

int WebPort()
{
    return SessionServices::current().webPort();
}

QString DBPict(int kind)
{
    // The mask comes from a temporary TDBPicture, parsed anew at each call.
    return DBPictObj(kind).EditMask();
}

TDBPicture DBPictObj(int kind)
{
    return TDBPicture(SessionServices::current().codePicture(kind));
}

void AtualizaLocalCache(const QStringList &tables)
{
    SessionServices::current().refreshLocalCache(tables);
}
