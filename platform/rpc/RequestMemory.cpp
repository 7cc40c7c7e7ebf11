#include "platform/rpc/RequestMemory.h"

namespace rpc {

namespace {

void raise(std::atomic<qint64> &peak, qint64 value)
{
    qint64 seen = peak.load();
    // A failed exchange reloads `seen`, so the loop ends once this value is stored or another
    // thread has stored one at least as high.
    while (value > seen && !peak.compare_exchange_weak(seen, value)) { }
}

qint64 bytesOfVariant(const QVariant &cell)
{
    qint64 bytes = sizeof(QVariant);
    if (cell.typeId() == QMetaType::QString)
        bytes += cell.toString().size() * qint64(sizeof(QChar));
    return bytes;
}

qint64 bytesOfValue(const Value &value)
{
    qint64 bytes = sizeof(Value);
    switch (value.type()) {
    case Value::Type::BStr:
        bytes += value.toString().size() * qint64(sizeof(QChar));
        break;
    case Value::Type::Array:
        // Recurses for nested arrays: an array of two i4 values counts as three sizeof(Value).
        bytes += RequestMemory::bytesOf(value.toArray());
        break;
    case Value::Type::Packet:
        for (const QVariantList &row : value.toPacket().rows) {
            for (const QVariant &cell : row)
                bytes += bytesOfVariant(cell);
        }
        break;
    default:
        break;
    }
    return bytes;
}

} // namespace

MemoryAccount::MemoryAccount(qint64 limit)
    : m_limit(limit)
{ }

bool MemoryAccount::reserve(qint64 bytes)
{
    qint64 seen = m_reserved.load();
    do {
        if (m_limit > 0 && seen + bytes > m_limit)
            return false;
    } while (!m_reserved.compare_exchange_weak(seen, seen + bytes));
    raise(m_peakReserved, seen + bytes);
    return true;
}

void MemoryAccount::unreserve(qint64 bytes)
{
    m_reserved -= bytes;
}

void MemoryAccount::add(qint64 bytes)
{
    // The sum comes from this very addition, so no high point is missed when threads add together.
    raise(m_peak, m_held += bytes);
}

void MemoryAccount::requestEnded(qint64 requestPeak)
{
    raise(m_largestRequest, requestPeak);
}

RequestMemory::RequestMemory(MemoryAccount &account)
    : m_account(account)
{ }

RequestMemory::~RequestMemory()
{
    m_account.add(-m_held);
    m_account.requestEnded(m_peak);
    m_account.unreserve(m_reserved);
}

bool RequestMemory::reserve(qint64 bytes)
{
    const qint64 more = bytes - m_reserved;
    if (more <= 0)
        return true;
    if (!m_account.reserve(more))
        return false;
    m_reserved += more;
    return true;
}

qint64 RequestMemory::reservationFor(qint64 bodyBytes)
{
    return 3 * bodyBytes + 64 * 1024;
}

void RequestMemory::add(qint64 bytes)
{
    raise(m_peak, m_held += bytes);
    m_account.add(bytes);
}

qint64 RequestMemory::bytesOf(const QList<Value> &values)
{
    qint64 bytes = 0;
    for (const Value &value : values)
        bytes += bytesOfValue(value);
    return bytes;
}

MemoryCharge::MemoryCharge(std::shared_ptr<RequestMemory> request, qint64 bytes)
    : m_request(std::move(request))
{
    set(bytes);
}

MemoryCharge::~MemoryCharge()
{
    set(0);
}

MemoryCharge::MemoryCharge(MemoryCharge &&other) noexcept
    : m_request(std::move(other.m_request))
    , m_bytes(other.m_bytes)
{
    // The source is left without a request or bytes, so its destructor gives nothing back.
    other.m_bytes = 0;
}

MemoryCharge &MemoryCharge::operator=(MemoryCharge &&other) noexcept
{
    if (this != &other) {
        set(0);
        m_request = std::move(other.m_request);
        m_bytes = other.m_bytes;
        other.m_bytes = 0;
    }
    return *this;
}

void MemoryCharge::set(qint64 bytes)
{
    if (!m_request || bytes == m_bytes)
        return;
    // Only the difference travels: set(100) and then set(40) add 100 and then -60.
    m_request->add(bytes - m_bytes);
    m_bytes = bytes;
}

} // namespace rpc
