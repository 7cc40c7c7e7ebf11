/*
 * Defines the interface's virtual destructor out of line, which gives its vtable one home.
 */
#include "platform/rpc/Authenticator.h"

namespace rpc {

Authenticator::~Authenticator() = default;

} // namespace rpc
