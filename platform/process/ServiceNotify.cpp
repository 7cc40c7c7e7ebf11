#include "platform/process/ServiceNotify.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The socket's address; a leading '@' names an abstract socket (its first byte NUL).
bool addressOf(const QByteArray &name, sockaddr_un *address, socklen_t *length)
{
    if (name.isEmpty() || (name[0] != '/' && name[0] != '@')
        || size_t(name.size()) >= sizeof(address->sun_path))
        return false;
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, name.constData(), size_t(name.size()));
    if (name[0] == '@')
        address->sun_path[0] = '\0';
    *length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size()));
    return true;
}

} // namespace

ServiceNotify::Result ServiceNotify::send(const QByteArray &state, QByteArray *error)
{
    const QByteArray name = qgetenv("NOTIFY_SOCKET");
    if (name.isEmpty())
        return Result::NoManager;
    sockaddr_un address;
    socklen_t length = 0;
    if (!addressOf(name, &address, &length)) {
        if (error)
            *error = "NOTIFY_SOCKET is not a socket address: " + name;
        return Result::Failed;
    }
    const int socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        if (error)
            *error = QByteArray("cannot open a socket: ") + std::strerror(errno);
        return Result::Failed;
    }
    const ssize_t sent = ::sendto(socket, state.constData(), size_t(state.size()), MSG_NOSIGNAL,
        reinterpret_cast<const sockaddr *>(&address), length);
    const int sendError = errno;
    ::close(socket);
    if (sent != ssize_t(state.size())) {
        if (error)
            *error = "cannot notify " + name + ": " + std::strerror(sendError);
        return Result::Failed;
    }
    return Result::Sent;
}
