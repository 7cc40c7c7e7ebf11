#!/usr/bin/python3
"""Speaks to krd-server through jsonrpclib-pelix, a common Python JSON-RPC
client, and prints what it saw as one JSON object on stdout; the calling test
compares it with what the server must answer.

Usage: jsonrpclib_client.py URL OPERATOR, with the password in
$KRD_CLIENT_PASSWORD. Exits 77 when the library is not installed.
"""
import json
import os
import sys

try:
    from jsonrpclib import MultiCall, ProtocolError, ServerProxy
    from jsonrpclib.jsonrpc import TransportError
except ImportError:
    print("jsonrpclib-pelix is not installed (Debian package python3-jsonrpclib-pelix)")
    sys.exit(77)


def bstr(text):
    return {"bstr": text}


def outcome(call):
    """The answer's result, or {"code": C, "message": M} for an error."""
    try:
        return call()
    except TransportError as e:
        return {"http": e.errcode}
    except ProtocolError as e:
        code, message = e.args[0][0], e.args[0][1]
        return {"code": code, "message": message}


def main():
    url, operator = sys.argv[1], sys.argv[2]
    password = os.environ["KRD_CLIENT_PASSWORD"]
    report = {}

    anonymous = ServerProxy(url)
    login = anonymous.Server.Login(bstr(operator), bstr(password))
    token = login["value"]["bstr"]
    report["login"] = bool(token)
    report["wrongPassword"] = outcome(
        lambda: anonymous.Server.Login(bstr(operator), bstr(password + "x")))
    report["noSession"] = outcome(lambda: anonymous.Test.Echo.Operator())
    report["unknownWithoutToken"] = outcome(lambda: anonymous.Test.Echo.NoSuchMethod())

    server = ServerProxy(url, headers={"Authorization": "Bearer " + token})
    report["operator"] = outcome(lambda: server.Test.Echo.Operator())
    report["echo"] = outcome(lambda: server.Test.Echo.Echo({"i4": 42}, bstr("Pão de queijo")))
    report["unknown"] = outcome(lambda: server.Test.Echo.NoSuchMethod())
    report["named"] = outcome(lambda: server.Test.Echo.Echo(first={"i4": 1}))
    report["failure"] = outcome(lambda: server.Test.Echo.Fail(bstr("disk on fire")))

    server.Test.Echo.Calls()  # forget earlier recordings
    report["notification"] = outcome(lambda: server._notify.Test.Echo.GetServico(bstr("N1")))
    report["notified"] = outcome(lambda: server.Test.Echo.Calls())

    batch = MultiCall(server)
    batch.Test.Echo.Echo({"i4": 7})
    batch._notify.Test.Echo.GetServico(bstr("N2"))
    batch.Test.Echo.NoSuchMethod()
    batch.Test.Echo.Operator()
    results = batch()
    report["batch"] = [outcome(lambda i=i: results[i]) for i in range(len(results))]
    report["batchNotified"] = outcome(lambda: server.Test.Echo.Calls())

    print(json.dumps(report, ensure_ascii=False))


if __name__ == "__main__":
    main()
