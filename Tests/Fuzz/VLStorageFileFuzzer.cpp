// libFuzzer target for the reader of storage files, fed the input as a file: it reads a file exactly
// when the property-list reader finds an array there, with a text for each text of that array and
// nothing for any other element, and calls every other file unreadable. The texts it read, written back
// as a storage file, read back the same.
#include "Modules/Storage/VLStorageFile.h"
#include "Platform/Foundation/VLFileIO.h"
#include "Platform/Foundation/VLPropertyListSerialization.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace {

const std::string& storagePath() {
    static const std::string path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "velto-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            abort();
        return pattern + "/storage.plist";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::span<const uint8_t> input(bytes, size);
    const std::string& path = storagePath();
    if (!VLWriteFileAtomically(path, input))
        abort();
    const VLStorageFile::Contents contents = VLStorageFile::read(path);
    const VLValue plain = VLPropertyListSerialization::propertyListWithData(input);
    if (contents.unreadable != !plain.isArray())
        abort();
    if (contents.unreadable) {
        if (!contents.elements.empty())
            abort();
        return 0;
    }
    const VLArray& array = plain.arrayValue();
    if (contents.elements.size() != array.size())
        abort();
    VLArray texts;
    for (size_t index = 0; index < array.size(); ++index) {
        const auto& element = contents.elements[index];
        if (element.has_value() != array[index].isString())
            abort();
        if (element)
            texts.push_back(VLValue(*element));
    }

    VLStorageFile::write(path, texts, false);
    const VLStorageFile::Contents again = VLStorageFile::read(path);
    if (again.unreadable || again.elements.size() != texts.size())
        abort();
    for (size_t index = 0; index < texts.size(); ++index) {
        if (again.elements[index] != texts[index].stringValue())
            abort();
    }
    return 0;
}
