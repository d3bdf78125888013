/*
 * Presents the kernel's hardware monitors, read through a file reader built on the given root, as
 * an SMC that answers the VLSMCTransport commands. findService rebuilds the key table: each
 * processor sensor's numbered temperature inputs become float keys Tp00, Tp01 and on, scaled from
 * m°C, and the first power meter's power1_input becomes PSTR, scaled from µW. callStructMethod
 * answers key info, reads and key-by-index against that table, and answers #KEY with the table's
 * size. open succeeds only once findService has found at least one key.
 */
#include "Supports/SystemStatus/VLSMCHwmonTransport.h"

#include "Platform/Foundation/VLStringWithFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>

namespace {

// The type reported in the key info of #KEY, whose value is an unsigned 32-bit count.
constexpr uint32_t kUnsigned32 = VLFourCharCode("ui32");
// The SMC's answer for a key it does not have.
constexpr uint8_t kKeyNotFound = 0x84;
// Caps the temperature keys so their codes keep two digits, Tp00 to Tp99, and each still fits in
// four characters.
constexpr size_t kMostTemperatures = 100;

// std::less<> makes the set transparent, so contains() takes the trimmed string_view without
// building a string.
const std::set<std::string, std::less<>> kProcessorSensors = {"coretemp", "k10temp", "zenpower",
                                                              "cpu_thermal"};

// The N of "tempN_input"; nothing for other names.
std::optional<int64_t> temperatureInput(std::string_view name) {
    // A name that passes both tests has at least 10 characters, because "temp" and "_input" cannot
    // overlap, so the length below never underflows: "temp12_input" gives substr(4, 2), which is
    // "12".
    if (!name.starts_with("temp") || !name.ends_with("_input"))
        return std::nullopt;
    return VLSystemStatusParseInteger(name.substr(4, name.size() - 4 - 6));
}

} // namespace

VLSMCHwmonTransport::VLSMCHwmonTransport(std::string root) : _files(std::move(root)) {}

void VLSMCHwmonTransport::findKeys() {
    // The table is rebuilt from scratch, so calling findService again reflects sensors that
    // appeared or went away.
    _keys.clear();
    std::optional<Key> power;
    // Entries containing a slash, and the dot entries, are skipped so the folder path built below
    // stays one level under /sys/class/hwmon.
    for (const std::string& monitor : _files.list("/sys/class/hwmon")) {
        if (monitor.find('/') != std::string::npos || monitor == "." || monitor == "..")
            continue;
        const std::string folder = "/sys/class/hwmon/" + monitor + "/";
        std::optional<std::string> name = _files.line(folder + "name");
        if (!name)
            continue;
        const std::string_view sensor = VLSystemStatusTrimmed(*name);
        // Only the first power meter with a power1_input is kept. It is held aside and appended
        // after the loop, so the power key always comes after every temperature key.
        if (sensor == "power_meter" && !power && _files.exists(folder + "power1_input")) {
            // µW.
            power = Key{VLFourCharCode("PSTR"), folder + "power1_input", 1e-6};
            continue;
        }
        if (!kProcessorSensors.contains(sensor))
            continue;
        // Sorting the (number, file) pairs orders inputs by number, so temp2 comes before temp10,
        // which plain name order would reverse.
        std::vector<std::pair<int64_t, std::string>> inputs;
        for (const std::string& file : _files.list(folder)) {
            if (std::optional<int64_t> number = temperatureInput(file))
                inputs.emplace_back(*number, file);
        }
        std::sort(inputs.begin(), inputs.end());
        for (const auto& [number, file] : inputs) {
            // The cap counts keys from all sensors together, and codes are numbered by the table's
            // size. A coretemp with three inputs followed by a k10temp with one gives Tp00 to
            // Tp02, then Tp03.
            if (_keys.size() == kMostTemperatures)
                break;
            // m°C.
            const std::string code = VLStringWithFormat("Tp%02lu", _keys.size());
            _keys.push_back({VLFourCharCode(code), folder + file, 1e-3});
        }
    }
    // The power key is added after the cap, so the table can hold 101 keys.
    if (power)
        _keys.push_back(*power);
}

bool VLSMCHwmonTransport::findService() {
    findKeys();
    return !_keys.empty();
}

int VLSMCHwmonTransport::open() {
    // ENODEV when the table is empty, which is also the case before findService has run.
    return _keys.empty() ? ENODEV : 0;
}

const VLSMCHwmonTransport::Key* VLSMCHwmonTransport::keyNamed(uint32_t key) const {
    auto found = std::find_if(_keys.begin(), _keys.end(),
                              [key](const Key& candidate) { return candidate.key == key; });
    return found == _keys.end() ? nullptr : &*found;
}

void VLSMCHwmonTransport::read(const VLSMCParamRecord& input, VLSMCParamRecord& output) const {
    // #KEY is answered in big-endian byte order, and at most dataSize bytes are copied. A count of
    // 3 with a dataSize of 4 writes 00 00 00 03.
    if (input.key == VLSMCKeyCountKey) {
        const uint32_t count = uint32_t(_keys.size());
        const uint8_t bytes[4] = {uint8_t(count >> 24), uint8_t(count >> 16), uint8_t(count >> 8),
                                  uint8_t(count)};
        std::memcpy(output.bytes, bytes, std::min<size_t>(input.dataSize, 4));
        return;
    }
    const Key* key = keyNamed(input.key);
    std::optional<int64_t> value = key ? _files.integer(key->path) : std::nullopt;
    // An unknown key, an unreadable or unparsable file, and a request for more than 4 bytes all
    // get the same not-found result.
    if (!value || input.dataSize > 4) {
        output.result = kKeyNotFound;
        return;
    }
    // The integer is scaled to the key's unit and stored as a host-order float. A reading of 45000
    // m°C becomes 45.0.
    const float number = float(double(*value) * key->scale);
    std::memcpy(output.bytes, &number, std::min<size_t>(input.dataSize, sizeof number));
}

int VLSMCHwmonTransport::callStructMethod(uint32_t selector, const VLSMCParamRecord& input,
                                          VLSMCParamRecord& output) {
    if (selector != kVLSMCSelector)
        return EINVAL;
    // output is reset first, so result stays 0 (success) unless a branch sets it. Every known
    // command returns 0, and a missing key is reported only through output.result.
    output = VLSMCParamRecord();
    output.key = input.key;
    switch (input.data8) {
    case kVLSMCKeyInfo:
        if (input.key == VLSMCKeyCountKey) {
            output.dataType = kUnsigned32;
            output.dataSize = 4;
        } else if (keyNamed(input.key)) {
            output.dataType = VLSMCFloatType;
            output.dataSize = 4;
        } else {
            output.result = kKeyNotFound;
        }
        return 0;
    case kVLSMCReadBytes:
        read(input, output);
        return 0;
    case kVLSMCKeyByIndex:
        // data32 indexes the table in its stored order: 0 is Tp00, and the last index is PSTR when
        // a power meter was found.
        if (input.data32 < _keys.size())
            output.key = _keys[input.data32].key;
        else
            output.result = kKeyNotFound;
        return 0;
    default:
        return EINVAL;
    }
}
