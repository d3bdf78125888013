#pragma once

#include "Platform/Foundation/VLFileIO.h"

#include <functional>
#include <string>

// VLWriteFileAtomically with the bytes written by `write` into the new file's descriptor as they are made,
// so that nothing need hold them all; `write` returns false with errno set when it fails. The same
// refusals and the same failures otherwise. The writer holds a lock on its temporary file until it is
// renamed, so that VLRemoveStaleAtomicWriteTemporaries leaves it alone. Any thread.
bool VLWriteFileAtomicallyWith(const std::string& path, const std::function<bool(int fd)>& write,
                               VLSymbolicLinkWriting links = VLSymbolicLinkWriting::Replace);

// Removes the temporary files that writes to the path left when their process died mid-write (the file's
// name, a dot and six letters or digits, beside it), leaving those that a live writer still holds.
// Any thread.
void VLRemoveStaleAtomicWriteTemporaries(const std::string& path);
