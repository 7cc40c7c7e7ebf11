// Feeds arbitrary bytes to the request and answer decoders. A decoder may
// refuse its input only with rpc::RpcError; whatever it accepts must encode
// and decode again to the same call or answer.

#include "platform/rpc/JsonCodec.h"

#include <cstdint>
#include <cstdlib>

namespace {

void checkRequest(const QByteArray &body)
{
    rpc::Request request;
    try {
        request = rpc::JsonCodec::decodeRequest(body);
    } catch (const rpc::RpcError &) {
        return;
    }
    const rpc::Request again
        = rpc::JsonCodec::decodeRequest(rpc::JsonCodec::encodeRequest(request));
    if (again.id != request.id || again.method != request.method
        || !(again.params == request.params) || again.byRef != request.byRef)
        std::abort();
}

void checkAnswer(const QByteArray &body)
{
    rpc::Reply reply;
    try {
        reply = rpc::JsonCodec::decodeAnswer(body);
    } catch (const rpc::RpcError &) {
        return;
    }
    if (reply.error)
        return;
    const rpc::Reply again
        = rpc::JsonCodec::decodeAnswer(rpc::JsonCodec::encodeAnswer(reply.id, reply.answer));
    if (again.error || !(again.answer.value == reply.answer.value)
        || again.answer.byRef.keys() != reply.answer.byRef.keys())
        std::abort();
    for (auto it = reply.answer.byRef.begin(); it != reply.answer.byRef.end(); ++it) {
        if (!(again.answer.byRef.value(it.key()) == it.value()))
            std::abort();
    }
}

} // namespace

// Dates in packets are local wall-clock times: a time zone without gaps keeps
// every decoded time exactly as written.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("TZ", "UTC", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    checkRequest(body);
    checkAnswer(body);
    return 0;
}
