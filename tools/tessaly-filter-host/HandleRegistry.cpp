/*
 * Hands out memory blocks as opaque handles and checks handles that come back against a table of
 * addresses. Both the plug-in and the host path create entries through add; find then guards the
 * disposing, sizing and locking calls, turning a bad handle into a queued fault and a neutral
 * result. Entries stay until the registry is destroyed, so a stale address cannot be taken over by
 * a newer handle. Faults gather until takeFaults empties the queue.
 */
#include "HandleRegistry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The opaque handle type of the contract is the registry's entry.
struct FilterHandleOpaque
{
};

namespace tessaly::filterhost
{

struct HandleRegistry::Entry : FilterHandleOpaque
{
    // Position in entries plus one, so ids follow creation order and 0 stays free for foreign
    // pointers.
    int id = 0;
    uint8_t* data = nullptr;
    int32 size = 0;
    int lockCount = 0;
    bool disposed = false;
    bool reported = false;
    std::string madeBy, madeIn;
};

HandleRegistry::HandleRegistry() = default;

HandleRegistry::~HandleRegistry()
{
    // Disposed entries hold null here, which free ignores.
    for (auto& entry : entries)
        std::free (entry->data);
}

Handle HandleRegistry::add (int32 size, const std::string& madeBy, const std::string& call)
{
    if (size < 0)
        return nullptr;
    // malloc(0) may give null; one byte keeps every live handle's pointer valid.
    auto* data = static_cast<uint8_t*> (std::malloc ((size_t) std::max<int32> (size, 1)));
    if (data == nullptr)
        return nullptr;
    auto entry = std::make_unique<Entry>();
    entry->id = (int) entries.size() + 1;
    entry->data = data;
    entry->size = size;
    entry->madeBy = madeBy;
    entry->madeIn = call;
    auto* raw = entry.get();
    entries.push_back (std::move (entry));
    // The key must be the base pointer, because that is the address callers hold and pass back.
    byAddress[static_cast<FilterHandleOpaque*> (raw)] = raw;
    return static_cast<Handle> (static_cast<FilterHandleOpaque*> (raw));
}

Handle HandleRegistry::makeForPlugin (int32 size, const std::string& call)
{
    // Counted before the allocation is tried, so failed requests count too: with failFrom 3, calls
    // 1 and 2 reach add, while call 3 and later ones give null.
    ++newCount;
    if (failFrom > 0 && newCount >= failFrom)
        return nullptr;
    auto handle = add (size, "newProc", call);
    if (handle != nullptr)
        std::memset (static_cast<Entry*> (static_cast<FilterHandleOpaque*> (handle))->data, 0, (size_t) size);
    return handle;
}

Handle HandleRegistry::makeForHost (const void* bytes, size_t size, const std::string& madeBy, const std::string& call)
{
    if (size > (size_t) INT32_MAX)
        return nullptr;
    auto handle = add ((int32) size, madeBy, call);
    if (handle != nullptr && size > 0)
        std::memcpy (static_cast<Entry*> (static_cast<FilterHandleOpaque*> (handle))->data, bytes, size);
    return handle;
}

HandleRegistry::Entry* HandleRegistry::find (Handle handle, const std::string& call, const char* what)
{
    // A null handle is never a key, so it ends up as foreign; dispose filters null out before
    // coming here.
    auto found = byAddress.find (handle);
    if (found == byAddress.end())
    {
        faults.push_back ({ "foreign", 0, 0, "", "", call + ": " + what });
        return nullptr;
    }
    auto* entry = found->second;
    if (entry->disposed)
    {
        // The text passed by dispose also selects the fault kind, so the literal there and the one
        // here must stay equal.
        faults.push_back ({ std::string ("disposed") == what ? "doubleDispose" : "useAfterDispose", entry->id,
                            entry->size, entry->madeBy, entry->madeIn, call + ": " + what });
        return nullptr;
    }
    return entry;
}

void HandleRegistry::dispose (Handle handle, const std::string& call)
{
    if (handle == nullptr)
        return;
    if (auto* entry = find (handle, call, "disposed"))
    {
        std::free (entry->data);
        entry->data = nullptr;
        entry->disposed = true;
    }
}

int32 HandleRegistry::getSize (Handle handle, const std::string& call)
{
    auto* entry = find (handle, call, "getSize");
    return entry != nullptr ? entry->size : 0;
}

OSErr HandleRegistry::setSize (Handle handle, int32 size, const std::string& call)
{
    auto* entry = find (handle, call, "setSize");
    if (entry == nullptr || size < 0)
        return kFilterErrBadRequest;
    if (entry->lockCount > 0)
        return kFilterErrMemFull; // a locked block cannot move
    auto* grown = static_cast<uint8_t*> (std::realloc (entry->data, (size_t) std::max<int32> (size, 1)));
    if (grown == nullptr)
        return kFilterErrMemFull;
    // Growing from 4 to 10 clears bytes 4 to 9. This needs the old size, so it runs before the
    // entry is updated.
    if (size > entry->size)
        std::memset (grown + entry->size, 0, (size_t) (size - entry->size));
    entry->data = grown;
    entry->size = size;
    return kFilterNoErr;
}

Ptr HandleRegistry::lock (Handle handle, const std::string& call)
{
    auto* entry = find (handle, call, "lock");
    if (entry == nullptr)
        return nullptr;
    ++entry->lockCount;
    return reinterpret_cast<Ptr> (entry->data);
}

void HandleRegistry::unlock (Handle handle, const std::string& call)
{
    // Stopping at 0 keeps a surplus unlock from cancelling a later lock, which would let setSize
    // move a block in use.
    if (auto* entry = find (handle, call, "unlock"))
        entry->lockCount = std::max (0, entry->lockCount - 1);
}

bool HandleRegistry::isLive (Handle handle) const
{
    auto found = byAddress.find (handle);
    return found != byAddress.end() && ! found->second->disposed;
}

bool HandleRegistry::isLive (intptr_t value) const { return value != 0 && isLive (reinterpret_cast<Handle> (value)); }

std::vector<uint8_t> HandleRegistry::bytesOf (Handle handle) const
{
    if (! isLive (handle))
        return {};
    auto* entry = byAddress.at (handle);
    return std::vector<uint8_t> (entry->data, entry->data + entry->size);
}

int HandleRegistry::idOf (Handle handle) const
{
    // Disposed handles still give their id, unlike bytesOf, which wants a live one.
    auto found = byAddress.find (handle);
    return found != byAddress.end() ? found->second->id : 0;
}

void HandleRegistry::reportLeaks (const std::vector<Handle>& kept, const std::string& call)
{
    for (auto& entry : entries)
    {
        const auto handle = static_cast<Handle> (static_cast<FilterHandleOpaque*> (entry.get()));
        if (entry->disposed || entry->reported || std::find (kept.begin(), kept.end(), handle) != kept.end())
            continue;
        // The mark limits a leak to one report; a kept handle stays unmarked and can still be
        // reported by a later call.
        entry->reported = true;
        faults.push_back ({ "leak", entry->id, entry->size, entry->madeBy, entry->madeIn, call });
    }
}

std::vector<HandleRegistry::Fault> HandleRegistry::takeFaults()
{
    auto taken = std::move (faults);
    // A moved-from vector has unspecified contents, so it is emptied explicitly.
    faults.clear();
    return taken;
}

} // namespace tessaly::filterhost
