#pragma once

#include "contract/RemoteMethods.h"
#include "services/vrx/TArg.h"

#include <QHash>
#include <QList>

// The arguments of a call of `method`, from `values` in its order: each by
// value or by reference as the method declares it. An argument the caller
// keeps refers to its variable in `kept` (by 0-based position), which takes
// what the server writes back; one passed as a copy drops it.
QList<TArg> contractArgs(const PesqConsProdContract::Method &method,
    const QList<rpc::Value> &values, const QHash<int, QString *> &kept = {});
