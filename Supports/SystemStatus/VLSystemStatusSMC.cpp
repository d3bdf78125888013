/*
 * Reads the processor temperature and the system's power draw from an SMC reached through a
 * VLSMCTransport. open finds and opens the service, checks for PSTR as a 4-byte float, and lists
 * temperature keys on the first successful open only. If neither power nor temperature is usable,
 * it marks the SMC unavailable and closes it, and any failed open is never retried. Every command
 * goes through call, which treats both a non-zero transport code and a non-zero result in the
 * record as failure. temperature and systemWatts answer nothing unless the SMC is open.
 */
#include "Supports/SystemStatus/VLSystemStatusSMC.h"

#include "Core/Engine/Log/VLLog.h"
#include "Supports/SystemStatus/VLSMCTransport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr const char* kSMCLogTag = "VLSystemStatusMonitor";
constexpr uint32_t kPower = VLFourCharCode("PSTR");
// Caps the index walk whatever #KEY reports, so a large count cannot make open issue millions of
// calls.
constexpr uint32_t kMostKeys = 10000;

} // namespace

VLSystemStatusSMC::VLSystemStatusSMC(std::shared_ptr<VLSMCTransport> transport)
    : _transport(std::move(transport)) {}

VLSystemStatusSMC::~VLSystemStatusSMC() {
    close();
}

bool VLSystemStatusSMC::call(const VLSMCParamRecord& input, VLSMCParamRecord& output) {
    // Resetting output means a field the transport leaves untouched reads as zero rather than as
    // leftovers from an earlier call.
    output = VLSMCParamRecord();
    return _transport->callStructMethod(kVLSMCSelector, input, output) == 0 && output.result == 0;
}

bool VLSystemStatusSMC::keyInfo(uint32_t key, VLSMCKeyRecord& info) {
    VLSMCParamRecord input, output;
    input.key = key;
    input.data8 = kVLSMCKeyInfo;
    if (!call(input, output))
        return false;
    info = {key, output.dataType, output.dataSize};
    return true;
}

bool VLSystemStatusSMC::readBytes(uint32_t key, uint32_t size, uint8_t* bytes) {
    // A read cannot ask for more than the record's 32-byte buffer.
    if (size > sizeof(VLSMCParamRecord::bytes))
        return false;
    VLSMCParamRecord input, output;
    input.key = key;
    input.dataSize = size;
    input.data8 = kVLSMCReadBytes;
    if (!call(input, output))
        return false;
    std::memcpy(bytes, output.bytes, size);
    return true;
}

std::vector<VLSMCKeyRecord> VLSystemStatusSMC::listTemperatureKeys() {
    std::vector<VLSMCKeyRecord> records;
    VLSMCKeyRecord info;
    uint8_t count[4];
    // #KEY must report a 4-byte size before its value is read. The count is big-endian: bytes 00
    // 00 01 02 give 258 keys.
    if (!keyInfo(VLSMCKeyCountKey, info) || info.size != 4 || !readBytes(VLSMCKeyCountKey, 4, count))
        return records;
    const uint32_t keys =
        uint32_t(count[0]) << 24 | uint32_t(count[1]) << 16 | uint32_t(count[2]) << 8 | count[3];
    for (uint32_t index = 0; index < std::min(keys, kMostKeys); ++index) {
        VLSMCParamRecord input, output;
        input.data8 = kVLSMCKeyByIndex;
        input.data32 = index;
        // A failed index is skipped rather than ending the walk. Only keys whose first character
        // is 'T' are kept, and each is kept with its own type and size from key info.
        if (!call(input, output) || char(output.key >> 24) != 'T')
            continue;
        if (keyInfo(output.key, info))
            records.push_back(info);
    }
    return records;
}

void VLSystemStatusSMC::open() {
    // _unavailable is sticky: once the service is missing, refuses to open, or offers nothing to
    // read, later calls return here at once.
    if (_unavailable || _open)
        return;
    if (!_transport || !_transport->findService()) {
        _unavailable = true;
        VLLogInfo(kSMCLogTag,
                  "No SMC: no temperature, and what the Mac draws comes from the battery's telemetry, "
                  "if it has one");
        return;
    }
    if (int error = _transport->open(); error != 0) {
        _unavailable = true;
        VLLogInfo(
            kSMCLogTag,
            "Can't open the SMC (0x%x): no temperature, and what the Mac draws comes from the battery's "
            "telemetry, if it has one",
            error);
        return;
    }
    _open = true;
    VLSMCKeyRecord power;
    _hasPower = keyInfo(kPower, power) && power.type == VLSMCFloatType && power.size == 4;
    if (!_hasPower)
        VLLogInfo(kSMCLogTag,
                  "The SMC has no PSTR as a float: what the Mac draws comes from the battery's telemetry, "
                  "if it has one");
    // _keysListed keeps the listing and its log line to the first open, so reopening after close
    // reuses _temperatureKeys.
    if (!_keysListed) {
        _keysListed = true;
        std::vector<VLSMCKeyRecord> listed = listTemperatureKeys();
        // Only the keys that VLSystemStatusTemperatureKeys returns from the listing are read and
        // logged.
        _temperatureKeys = VLSystemStatusTemperatureKeys(listed.data(), listed.size());
        std::string names;
        for (const VLSMCKeyRecord& record : _temperatureKeys) {
            if (!names.empty())
                names += " ";
            names += VLStringWithFormat("%c%c%c%c", char(record.key >> 24), char(record.key >> 16),
                                        char(record.key >> 8), char(record.key));
        }
        VLLogInfo(kSMCLogTag, "The processor's temperature from %lu SMC keys: %@", _temperatureKeys.size(),
                  names);
    }
    // Without PSTR or any temperature key there is nothing to read, so the connection is closed
    // and marked unavailable.
    if (!_hasPower && _temperatureKeys.empty()) {
        _unavailable = true;
        close();
    }
}

void VLSystemStatusSMC::close() {
    if (!_open)
        return;
    _transport->close();
    _open = false;
}

std::optional<double> VLSystemStatusSMC::temperature() {
    if (!_open || _temperatureKeys.empty())
        return std::nullopt;
    std::vector<double> values;
    for (const VLSMCKeyRecord& record : _temperatureKeys) {
        // A key that fails to read contributes NaN in its place, rather than being dropped, and
        // VLSystemStatusAverageTemperature gets every value.
        uint8_t bytes[32] = {};
        values.push_back(readBytes(record.key, record.size, bytes)
                             ? VLSystemStatusSMCTemperature(record.type, record.size, bytes)
                             : NAN);
    }
    return VLSystemStatusAverageTemperature(values.data(), values.size());
}

std::optional<double> VLSystemStatusSMC::systemWatts() {
    uint8_t bytes[4];
    if (!_open || !_hasPower || !readBytes(kPower, 4, bytes))
        return std::nullopt;
    float watts;
    std::memcpy(&watts, bytes, sizeof watts);
    // Readings that are not finite, are zero or below, or exceed 1000 W are rejected as nothing.
    if (!std::isfinite(watts) || watts <= 0 || watts > 1000.0f)
        return std::nullopt;
    return double(watts);
}
