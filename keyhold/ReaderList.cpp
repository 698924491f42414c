#include "keyhold/ReaderList.h"

#include <PCSC/winscard.h>

#include <cstring>

namespace keyhold {

namespace {

// The context lives only as long as this call, on every path.
class reader_context {
public:
    LONG establish()
    {
        release();
        const LONG rv = SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context_);
        established_ = rv == SCARD_S_SUCCESS;
        return rv;
    }
    void release()
    {
        if (established_)
            SCardReleaseContext(context_);
        established_ = false;
    }
    ~reader_context() { release(); }
    SCARDCONTEXT handle() const { return context_; }

private:
    SCARDCONTEXT context_ = 0;
    bool established_ = false;
};

// The list allocated by the service, freed on every path.
struct service_list {
    SCARDCONTEXT context = 0;
    LPSTR text = nullptr;
    DWORD length = 0;
    ~service_list()
    {
        if (text != nullptr)
            SCardFreeMemory(context, text);
    }
    LONG fetch(SCARDCONTEXT from)
    {
        if (text != nullptr)
            SCardFreeMemory(context, text);
        text = nullptr;
        context = from;
        length = SCARD_AUTOALLOCATE;
        return SCardListReaders(from, nullptr, reinterpret_cast<LPSTR>(&text), &length);
    }
};

} // namespace

int32_t reader_status(long result)
{
    // pcsc-lite's codes are positive longs here: as 32-bit values they are
    // the negative SCARD_E_ codes of the original platform.
    const auto value = static_cast<int32_t>(static_cast<uint32_t>(result));
    if (value > 0)
        return static_cast<int32_t>(0x80070000U | (static_cast<uint32_t>(value) & 0xFFFFU));
    return value;
}

int32_t list_readers(char* buffer, uint32_t* length)
{
    if (length == nullptr)
        return reader_status(SCARD_E_INVALID_PARAMETER);
    reader_context context;
    LONG rv = context.establish();
    // Without a context there is nothing to ask: the service's own answer
    // (no service, for instance) is the result.
    if (rv != SCARD_S_SUCCESS)
        return reader_status(rv);
    service_list list;
    rv = list.fetch(context.handle());
    if (rv != SCARD_S_SUCCESS) {
        if (rv == SCARD_E_SERVICE_STOPPED) {
            context.release();
            rv = context.establish();
            if (rv != SCARD_S_SUCCESS)
                return reader_status(rv);
        }
        rv = list.fetch(context.handle());
        if (rv != SCARD_S_SUCCESS)
            return reader_status(rv);
    }
    const uint32_t room = *length;
    *length = static_cast<uint32_t>(list.length);
    if (buffer == nullptr)
        return 0;
    if (room < list.length)
        return reader_status(SCARD_E_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, list.text, list.length);
    return 0;
}

} // namespace keyhold
