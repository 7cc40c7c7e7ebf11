#include "platform/rpc/Authenticator.h"

namespace rpc {

Authenticator::~Authenticator() = default;

bool Authenticator::logout(CallContext &, const QString &)
{
    return false;
}

} // namespace rpc
