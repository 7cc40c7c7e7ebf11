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
class KRDRPC_EXPORT MemoryAccount
{
public:
    qint64 held() const { return m_held; }
    qint64 peak() const { return m_peak; }
    qint64 largestRequest() const { return m_largestRequest; }

private:
    friend class RequestMemory;
    void add(qint64 bytes);
    void requestEnded(qint64 requestPeak);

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

    // What decoded arguments hold: texts at two bytes a character, arrays
    // and packets with their values.
    static qint64 bytesOf(const QList<Value> &values);

private:
    MemoryAccount &m_account;
    std::atomic<qint64> m_held { 0 };
    std::atomic<qint64> m_peak { 0 };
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
