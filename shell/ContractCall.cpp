#include "shell/ContractCall.h"

#include <stdexcept>

namespace {

using Passing = PesqConsProdContract::Passing;

// A date that is no date travels as null, as TArg sends it.
TArg byValue(const rpc::Value &value)
{
    switch (value.type()) {
    case rpc::Value::Type::Null:
        return TArg(QDate());
    case rpc::Value::Type::Bool:
        return TArg(value.toBool());
    case rpc::Value::Type::I4:
        return TArg(value.toInt());
    case rpc::Value::Type::Date:
        return TArg(value.toDateTime());
    default:
        return TArg(value.toString());
    }
}

} // namespace

QList<TArg> contractArgs(const PesqConsProdContract::Method &method,
    const QList<rpc::Value> &values, const QHash<int, QString *> &kept)
{
    Q_ASSERT(values.size() == method.arguments.size());
    QList<TArg> args;
    for (int i = 0; i < values.size(); ++i) {
        switch (method.arguments.at(i).passing) {
        case Passing::Value:
            args.append(byValue(values.at(i)));
            break;
        case Passing::Copy:
            args.append(TArg::RefCopy(values.at(i).toString()));
            break;
        case Passing::Kept:
            if (!kept.contains(i))
                throw std::logic_error("a kept by-reference argument needs its variable");
            args.append(TArg::Ref(kept.value(i)));
            break;
        }
    }
    return args;
}
