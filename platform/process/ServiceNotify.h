#pragma once

#include <QByteArray>

// Tells the service manager how the process is doing, over the datagram socket
// it names in NOTIFY_SOCKET (a path, or "@name" for an abstract socket), as a
// unit of Type=notify expects: "READY=1" once the service takes calls,
// "STOPPING=1" when it begins to stop, "STATUS=text" for `systemctl status`.
// Without NOTIFY_SOCKET (not run by a service manager) nothing is sent.
namespace ServiceNotify {

enum class Result { Sent, NoManager, Failed };

// Sends `state`, one "NAME=value" a line. *error says why on Failed.
Result send(const QByteArray &state, QByteArray *error = nullptr);

} // namespace ServiceNotify
