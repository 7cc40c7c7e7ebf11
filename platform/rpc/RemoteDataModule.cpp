#include "platform/rpc/RemoteDataModule.h"

#include <stdexcept>

namespace rpc {

RemoteDataModule::RemoteDataModule(const QString &name)
    : m_name(name)
{ }

RemoteDataModule::~RemoteDataModule() = default;

void RemoteDataModule::addMethod(
    const QString &methodName, const QList<Value::Type> &parameters, Method method)
{
    // A repeated name throws and leaves the method registered first in place.
    if (methodName.isEmpty() || methodName.contains(QLatin1Char('.'))
        || m_methods.contains(methodName))
        throw std::invalid_argument(QStringLiteral("%1: bad or repeated method name \"%2\"")
                                        .arg(m_name, methodName)
                                        .toStdString());
    m_methods.insert(methodName, Signature { parameters, std::move(method), false });
}

void RemoteDataModule::addVariadicMethod(const QString &methodName, Method method)
{
    addMethod(methodName, {}, std::move(method));
    m_methods[methodName].variadic = true;
}

const RemoteDataModule::Signature *RemoteDataModule::method(const QString &methodName) const
{
    const auto it = m_methods.constFind(methodName);
    // The pointer leads into the hash: adding a method later may invalidate it.
    return it == m_methods.constEnd() ? nullptr : &it.value();
}

} // namespace rpc
