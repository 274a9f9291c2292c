// Channel entries of IDs 15 to 17: user calibration, free metadata bytes,
// and entries of IDs the program does not know, kept whole.
#pragma once

#include <string>
#include <vector>

#include "data/config/VyraDAQSettings.h"

namespace tavorin {

class VyraDAQChannelConfigUserCalibration
    : public VyraDAQEntry<VyraDAQChannelConfigUserCalibration, VyraDAQChannelConfig> {
public:
    bool enableUserCalibration = false;

    VyraDAQChannelConfigUserCalibration();
    VyraDAQChannelConfigUserCalibration(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelConfigUserCalibration(const std::wstring& text);
};

// A count byte and up to 255 bytes; more cannot be written (std::runtime_error).
class VyraDAQChannelConfigMetadata : public VyraDAQEntry<VyraDAQChannelConfigMetadata, VyraDAQChannelConfig> {
public:
    std::vector<unsigned char> metadata;

    VyraDAQChannelConfigMetadata();
    // A count beyond `length` is cut to the bytes there.
    VyraDAQChannelConfigMetadata(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelConfigMetadata(const std::wstring& text);
};

// The whole entry, its own ID byte first, written back as it came.
class VyraDAQChannelConfigUnknown : public VyraDAQEntry<VyraDAQChannelConfigUnknown, VyraDAQChannelConfig> {
public:
    std::vector<unsigned char> payload;

    VyraDAQChannelConfigUnknown();
    // Takes all `length` bytes; the ID is Unknown whatever the first byte.
    VyraDAQChannelConfigUnknown(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelConfigUnknown(const std::wstring& text);
};

class VyraDAQChannelCapabilityUserCalibration
    : public VyraDAQEntry<VyraDAQChannelCapabilityUserCalibration, VyraDAQChannelCapability> {
public:
    bool userCalibrationSupported = false;

    VyraDAQChannelCapabilityUserCalibration();
    VyraDAQChannelCapabilityUserCalibration(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelCapabilityUserCalibration(const std::wstring& text);
};

class VyraDAQChannelCapabilityMetadata
    : public VyraDAQEntry<VyraDAQChannelCapabilityMetadata, VyraDAQChannelCapability> {
public:
    bool metadataSupported = false;

    VyraDAQChannelCapabilityMetadata();
    VyraDAQChannelCapabilityMetadata(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelCapabilityMetadata(const std::wstring& text);
};

// The whole entry, its own ID byte first, written back as it came.
class VyraDAQChannelCapabilityUnknown
    : public VyraDAQEntry<VyraDAQChannelCapabilityUnknown, VyraDAQChannelCapability> {
public:
    std::vector<unsigned char> payload;

    VyraDAQChannelCapabilityUnknown();
    VyraDAQChannelCapabilityUnknown(const unsigned char* data, unsigned length);
    explicit VyraDAQChannelCapabilityUnknown(const std::wstring& text);
};

}  // namespace tavorin
