#pragma once

#include "server/HttpRequest.h"

#include <QString>

// Reads HTTP/1.x requests from the bytes of one connection as they arrive,
// one request at a time, so pipelined requests come out one after another.
// The head is bounded by `headLimit` and the body by `bodyLimit` before any
// of it is kept: a request that announces a larger body is refused (413)
// without reading it. Bodies need a Content-Length; a chunked body is
// refused (411). Once a head that announces a body is read, the reader
// stops (HeadRead) until the body is admitted, so that the connection can
// decide from the head whether to take the body at all.
class HttpRequestReader
{
public:
    enum class State {
        NeedMore, // the request is not complete yet
        HeadRead, // head() announces a body: admitBody() before reading on
        Complete, // take() gives it
        Failed, // failureStatus() and failureText() say why; the connection must close
    };

    HttpRequestReader(qint64 headLimit, qint64 bodyLimit);

    // Consumes from the front of `buffer` what belongs to the current
    // request. Bytes of a following request stay in `buffer`.
    State read(QByteArray &buffer);

    // True once the head is complete and it asked "Expect: 100-continue"
    // for a body still to come; cleared by continueSent().
    bool wantsContinue() const { return m_wantsContinue; }
    void continueSent() { m_wantsContinue = false; }

    // The complete request; the reader is then ready for the next one.
    HttpRequest take();

    // After HeadRead: the request so far (no body yet) and its body's length.
    const HttpRequest &head() const { return m_request; }
    qint64 bodyLength() const { return m_bodyLength; }
    void admitBody() { m_bodyAdmitted = true; }
    // True once a request's head is complete, until take().
    bool headDone() const { return m_headDone; }

    // The bytes the request being read holds so far.
    qint64 heldBytes() const { return m_request.body.capacity(); }

    int failureStatus() const { return m_failureStatus; }
    QString failureText() const { return m_failureText; }

private:
    State fail(int status, const QString &text);
    State readHead(QByteArray &buffer);
    State parseHead(const QByteArray &head);

    const qint64 m_headLimit;
    const qint64 m_bodyLimit;
    bool m_headDone = false;
    bool m_wantsContinue = false;
    bool m_bodyAdmitted = false;
    qint64 m_bodyLength = 0;
    HttpRequest m_request;
    int m_failureStatus = 0;
    QString m_failureText;
};
