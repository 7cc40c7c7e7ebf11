/*
 * Talks to the test module over a connection of its own: the constructor logs in once, and take()
 * and answer() reuse that client. Recorded calls arrive as nested arrays, which take() unpacks
 * into Call values and described() turns into text that a test can compare.
 */
#include "tests/shell/EchoCalls.h"

EchoCalls::EchoCalls(
    const QString &host, quint16 port, const QString &operatorCode, const QString &password)
    : m_client(host, port)
{
    m_client.login(operatorCode, password);
}

QList<EchoCalls::Call> EchoCalls::take()
{
    QList<Call> calls;
    const rpc::Value recorded = m_client.call(QStringLiteral("Test.Echo.Calls"));
    for (const rpc::Value &entry : recorded.toArray()) {
        // An entry is read by position: method name, argument array, array of by-reference flags.
        // at() requires all three to be present.
        const QList<rpc::Value> &parts = entry.toArray();
        Call call;
        call.method = parts.at(0).toString();
        call.arguments = parts.at(1).toArray();
        for (const rpc::Value &flag : parts.at(2).toArray())
            call.byRef.append(flag.toBool());
        calls.append(call);
    }
    return calls;
}

void EchoCalls::answer(const QString &method, const rpc::Value &answer)
{
    QList<rpc::Argument> arguments { { rpc::Value(method), false }, { answer, false } };
    m_client.call(QStringLiteral("Test.Echo.Answer"), arguments);
}

QStringList EchoCalls::Call::described() const
{
    QStringList texts;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const rpc::Value &value = arguments.at(i);
        QString text = rpc::Value::typeName(value.type());
        // value() yields false past the end of byRef, so arguments without a flag count as by
        // value.
        if (byRef.value(i))
            text += u'&';
        text += u'=';
        switch (value.type()) {
        case rpc::Value::Type::Date: {
            const QDateTime when = value.toDateTime();
            // A time of exactly midnight is dropped: 2026-03-02 00:00 becomes "2026-03-02", 08:30
            // that day "2026-03-02T08:30:00".
            text += when.time() == QTime(0, 0) ? when.date().toString(Qt::ISODate)
                                               : when.toString(Qt::ISODate);
            break;
        }
        case rpc::Value::Type::Bool:
            text += value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            break;
        default:
            text += value.toString();
        }
        texts.append(text);
    }
    return texts;
}
