/*
 * Answers through FindParam, where a null pointer means no such parameter.
 */
#include "platform/reports/ExistParam.h"

#include "platform/data/TParams.h"

bool ExistParam(const TParams &params, const QString &name)
{
    return params.FindParam(name) != nullptr;
}
