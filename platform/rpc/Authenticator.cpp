#include "Authenticator.h"

namespace rpc {

Authenticator::~Authenticator() = default;

} // namespace rpc
