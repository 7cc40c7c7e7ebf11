#pragma once

#include "platform/rpc/Value.h"
#include "platform/rpc/krdrpc_export.h"

#include <QList>
#include <atomic>
#include <memory>

namespace rpc {

// The server's own count of the bytes it holds for requests: read buffers,
// request bodies, decoded bodies, parsed documents and arguments, answers.
// Each request has a RequestMemory that its charges add to; every request's
// figures add up in the MemoryAccount, which keeps the total held now, its
// peak, and the most any single request held at once. Thread-safe: a
// request is read on one thread and served on another.
//
// The account also keeps the budget: a request reserves what it will hold
// at most before its body is read (RequestMemory::reserve), and the
// reservations of all requests together never pass the limit, so that
// what the server holds for requests stays within it.
class KRDRPC_EXPORT MemoryAccount
{
public:
    explicit MemoryAccount(qint64 limit = 0); // 0: no limit

    qint64 held() const { return m_held; }
    qint64 peak() const { return m_peak; }
    qint64 largestRequest() const { return m_largestRequest; }
    qint64 limit() const { return m_limit; }
    qint64 reserved() const { return m_reserved; }
    qint64 peakReserved() const { return m_peakReserved; }

private:
    friend class RequestMemory;
    void add(qint64 bytes);
    void requestEnded(qint64 requestPeak);
    bool reserve(qint64 bytes); // false, reserving nothing, past the limit
    void unreserve(qint64 bytes);

    const qint64 m_limit;
    std::atomic<qint64> m_reserved { 0 };
    std::atomic<qint64> m_peakReserved { 0 };
    std::atomic<qint64> m_held { 0 };
    std::atomic<qint64> m_peak { 0 };
    std::atomic<qint64> m_largestRequest { 0 };
};

// One request's share of the account; it ends when its last charge does.
class KRDRPC_EXPORT RequestMemory
{
public:
    explicit RequestMemory(MemoryAccount &account);
    ~RequestMemory();
    RequestMemory(const RequestMemory &) = delete;
    RequestMemory &operator=(const RequestMemory &) = delete;

    void add(qint64 bytes); // negative to release
    qint64 held() const { return m_held; }
    qint64 peak() const { return m_peak; }

    // Raises the request's reservation on the account's budget to `bytes`
    // (never lowers it); false, changing nothing, when the budget cannot
    // give that much now. The reservation ends with the request.
    bool reserve(qint64 bytes);
    qint64 reservedBytes() const { return m_reserved; }
    // What a request whose body has `bodyBytes` reserves: the body, its
    // parsed document and its texts decoded at two bytes a character, and
    // a little for the head and the answer.
    static qint64 reservationFor(qint64 bodyBytes);

    // What decoded arguments hold: texts at two bytes a character, arrays
    // and packets with their values.
    static qint64 bytesOf(const QList<Value> &values);

private:
    MemoryAccount &m_account;
    std::atomic<qint64> m_held { 0 };
    std::atomic<qint64> m_peak { 0 };
    std::atomic<qint64> m_reserved { 0 };
};

// Bytes held for a request while the charge lives: set() says how many
// are held now, the destructor gives them back. A charge without a request
// counts nothing.
class KRDRPC_EXPORT MemoryCharge
{
public:
    explicit MemoryCharge(std::shared_ptr<RequestMemory> request = {}, qint64 bytes = 0);
    ~MemoryCharge();
    MemoryCharge(MemoryCharge &&other) noexcept;
    MemoryCharge &operator=(MemoryCharge &&other) noexcept;
    MemoryCharge(const MemoryCharge &) = delete;
    MemoryCharge &operator=(const MemoryCharge &) = delete;

    void set(qint64 bytes);
    qint64 bytes() const { return m_bytes; }
    const std::shared_ptr<RequestMemory> &request() const { return m_request; }

private:
    std::shared_ptr<RequestMemory> m_request;
    qint64 m_bytes = 0;
};

} // namespace rpc
