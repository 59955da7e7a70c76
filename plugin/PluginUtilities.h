#pragma once

#include "plugin/hostapi/FilterHostApi.h"

#include <cstddef>

//==============================================================================
// The small layer over the host's handle and descriptor procedures that the filter's steps use.

/** Fills a new globals record the first time. */
using InitGlobalsProc = void (*) (void* globals);

/** The globals record: made in a new host handle on the first call (then initialised), afterwards
    the handle the host keeps in the data slot, locked. Stores the result pointer and the record in its
    first two fields and sets the host's result to 0. Null when no handle can be made. */
void* AllocateGlobals (int16* result, FilterRecord* record, HandleProcs* procs, size_t size, intptr_t* data,
                       InitGlobalsProc initGlobals);

/** Unlocks the globals handle in the data slot (the record stays the host's). */
void ReleaseGlobals (HandleProcs* procs, intptr_t* data);

/** The handle procedures with a complete table. */
bool HostHandleProcsAvailable (const HandleProcs* procs);

/** Disposes a host handle (null is ignored). */
void HostDisposeHandle (HandleProcs* procs, Handle handle);

/** The descriptor parameters with complete read and write tables. The second argument is unused. */
bool HostDescriptorAvailable (const PIDescriptorParameters* parameters, int16* unused);

/** Closes the reader, disposes the descriptor the host handed in and clears the token. */
OSErr HostCloseReader (PIDescriptorParameters* parameters, HandleProcs* procs, PIReadDescriptor* token);

/** Disposes the previous descriptor, closes the writer into a new one stored in the parameters, marks
    the recording dialog-optional and clears the token. */
OSErr HostCloseWriter (PIDescriptorParameters* parameters, HandleProcs* procs, PIWriteDescriptor* token);
