#pragma once

#include "services/vrx/TDBPicture.h"
#include "services/vrx/vrx_export.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The operator's session as the screen asks for it. Each function reads the
// installed SessionServices (SessionServices::current()), so each throws
// std::logic_error when no session is installed.

VRX_EXPORT bool ModuFili(); // True when the host runs for one branch only
VRX_EXPORT QString FiliProc(); // current branch code
VRX_EXPORT QString Operador(); // operator code
VRX_EXPORT QDate DataProc(const QString &branch); // processing date of that branch
VRX_EXPORT QString WebURL(); // application server host
VRX_EXPORT int WebPort(); // application server port

// The edit mask of the code picture of `kind` (0 product, 1 dish): for the
// picture "99.99.999", "99.99.999;0;_" (literals left out of the text, blank
// "_"). Empty when the session has no picture of that kind.
VRX_EXPORT QString DBPict(int kind);

// The code picture of `kind` (0 product, 1 dish), returned by value: the
// caller owns its copy.
VRX_EXPORT TDBPicture DBPictObj(int kind);

// Asks the host to refresh its local cache of these tables, in this order.
VRX_EXPORT void AtualizaLocalCache(const QStringList &tables);
