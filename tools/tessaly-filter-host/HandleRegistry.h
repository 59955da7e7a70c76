#pragma once

#include "plugin/hostapi/FilterHostApi.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tessaly::filterhost
{

//==============================================================================
/**
    The host's handles: malloc-backed blocks with a size, a lock count and a disposed mark. A disposed
    handle's record stays, so a second disposal is caught and reported instead of freeing twice; a
    pointer that never came from here is reported as foreign and otherwise ignored.
*/
class HandleRegistry
{
public:
    HandleRegistry();
    ~HandleRegistry();

    /** Who asked for a handle: the plug-in through newProc, or the host itself (descriptor texts,
        descriptors, the colour profile). */
    enum class Origin
    {
        plugin,
        host
    };

    struct Fault
    {
        std::string kind; // "leak", "doubleDispose", "foreign"
        int handle = 0;   // 0 for a foreign pointer
        int32 size = 0;
        std::string madeBy; // "newProc", "getTextProc", ...
        std::string madeIn; // the call (selector name) in which it was made
        std::string call;   // the call in which the fault happened or was found
    };

    /** Fails (null) from the n-th newProc on, counting from 1; 0 never fails. */
    void failNewFrom (int n) { failFrom = n; }

    /** newProc: counts towards failNewFrom. */
    Handle makeForPlugin (int32 size, const std::string& call);
    /** A host-made handle holding a copy of the bytes. */
    Handle makeForHost (const void* bytes, size_t size, const std::string& madeBy, const std::string& call);

    void dispose (Handle handle, const std::string& call);
    int32 getSize (Handle handle, const std::string& call);
    OSErr setSize (Handle handle, int32 size, const std::string& call);
    Ptr lock (Handle handle, const std::string& call);
    void unlock (Handle handle, const std::string& call);

    bool isLive (Handle handle) const;
    bool isLive (intptr_t value) const;
    /** The handle's bytes; empty for a handle that is not live. */
    std::vector<uint8_t> bytesOf (Handle handle) const;
    int idOf (Handle handle) const;

    /** Reports every live handle that is not kept (and was not reported before) as a leak. */
    void reportLeaks (const std::vector<Handle>& kept, const std::string& call);

    /** The faults found since the last call, which clears them. */
    std::vector<Fault> takeFaults();

    int newCalls() const { return newCount; }

private:
    struct Entry;
    Entry* find (Handle handle, const std::string& call, const char* what);
    Handle add (int32 size, const std::string& madeBy, const std::string& call);

    std::vector<std::unique_ptr<Entry>> entries;
    std::unordered_map<const void*, Entry*> byAddress;
    std::vector<Fault> faults;
    int failFrom = 0;
    int newCount = 0;
};

} // namespace tessaly::filterhost
