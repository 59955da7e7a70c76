/*
 * Wraps the host's handle and descriptor procedure tables in null-checked calls. AllocateGlobals
 * and ReleaseGlobals work as a pair around one plug-in call: the first locks the handle that the
 * data slot carries from call to call, the second unlocks it. The two availability checks look at
 * counts and pointers, and the two close functions rely on a passed descriptor check, because they
 * call through the tables without testing them.
 */
#include "plugin/PluginUtilities.h"

#include <cstring>

namespace
{
// AllocateGlobals writes these fields through the caller's own record type, so that record must
// begin with the same two pointers in this order.
struct GlobalsHead
{
    int16* result;
    FilterRecord* filterRecord;
};
} // namespace

bool HostHandleProcsAvailable (const HandleProcs* procs)
{
    return procs != nullptr && procs->numHandleProcs >= kFilterHandleProcsCount && procs->newProc != nullptr &&
           procs->disposeProc != nullptr && procs->getSizeProc != nullptr && procs->lockProc != nullptr &&
           procs->unlockProc != nullptr;
}

void HostDisposeHandle (HandleProcs* procs, Handle handle)
{
    if (handle != nullptr && procs != nullptr && procs->disposeProc != nullptr)
        procs->disposeProc (handle);
}

void* AllocateGlobals (int16* result, FilterRecord* record, HandleProcs* procs, size_t size, intptr_t* data,
                       InitGlobalsProc initGlobals)
{
    // The upper limit keeps the casts of size to int32 below from turning negative.
    if (data == nullptr || ! HostHandleProcsAvailable (procs) || size < sizeof (GlobalsHead) || size > 0x7fffffff)
        return nullptr;

    void* globals = nullptr;

    if (*data == 0)
    {
        auto* handle = procs->newProc ((int32) size);

        if (handle == nullptr)
            return nullptr;

        globals = procs->lockProc (handle, false);

        if (globals == nullptr)
        {
            // The slot still holds 0 here, so the next call tries again with a new handle.
            procs->disposeProc (handle);
            return nullptr;
        }

        std::memset (globals, 0, size);

        if (initGlobals != nullptr)
            initGlobals (globals);

        *data = reinterpret_cast<intptr_t> (handle);
    }
    else
    {
        // On later calls the memory is neither cleared nor initialised, which keeps what earlier
        // calls stored in it.
        auto* handle = reinterpret_cast<Handle> (*data);

        // A slot whose handle is too small is not ours to use.
        if (procs->getSizeProc (handle) < (int32) size)
            return nullptr;

        globals = procs->lockProc (handle, false);

        if (globals == nullptr)
            return nullptr;
    }

    // Both pointers are refreshed on each call, because the stored ones belong to the call before.
    auto* head = static_cast<GlobalsHead*> (globals);
    head->result = result;
    head->filterRecord = record;

    if (result != nullptr)
        *result = kFilterNoErr;

    return globals;
}

void ReleaseGlobals (HandleProcs* procs, intptr_t* data)
{
    if (data != nullptr && *data != 0 && HostHandleProcsAvailable (procs))
        procs->unlockProc (reinterpret_cast<Handle> (*data));
}

bool HostDescriptorAvailable (const PIDescriptorParameters* parameters, int16*)
{
    if (parameters == nullptr)
        return false;

    const auto* read = parameters->readDescriptorProcs;
    const auto* write = parameters->writeDescriptorProcs;

    return read != nullptr && read->numReadDescriptorProcs >= kFilterReadDescriptorProcsCount &&
           read->openReadDescriptorProc != nullptr && read->closeReadDescriptorProc != nullptr &&
           read->getKeyProc != nullptr && read->getTextProc != nullptr && write != nullptr &&
           write->numWriteDescriptorProcs >= kFilterWriteDescriptorProcsCount &&
           write->openWriteDescriptorProc != nullptr && write->closeWriteDescriptorProc != nullptr &&
           write->putTextProc != nullptr;
}

OSErr HostCloseReader (PIDescriptorParameters* parameters, HandleProcs* procs, PIReadDescriptor* token)
{
    if (parameters == nullptr || token == nullptr || *token == nullptr)
        return kFilterNoErr;

    const auto error = parameters->readDescriptorProcs->closeReadDescriptorProc (*token);
    *token = nullptr;

    // The descriptor goes only after the reader that was opened on it is closed.
    HostDisposeHandle (procs, parameters->descriptor);
    parameters->descriptor = nullptr;
    return error;
}

OSErr HostCloseWriter (PIDescriptorParameters* parameters, HandleProcs* procs, PIWriteDescriptor* token)
{
    if (parameters == nullptr || token == nullptr || *token == nullptr)
        return kFilterNoErr;

    HostDisposeHandle (procs, parameters->descriptor);
    parameters->descriptor = nullptr;

    // If the close yields no descriptor this stays null, and the parameters then hold null instead
    // of the disposed handle.
    PIDescriptorHandle written = nullptr;
    const auto error = parameters->writeDescriptorProcs->closeWriteDescriptorProc (*token, &written);
    *token = nullptr;

    parameters->descriptor = written;
    parameters->recordInfo = kFilterRecordDialogOptional;
    return error;
}
