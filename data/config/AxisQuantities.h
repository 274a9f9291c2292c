// What a sensor's quantity brings to the descriptors whose payload follows
// it (triple- and single-axis): the class word of the text form, the
// readable label and its detail (unit or range), and the payload's readers.
// Included only by the descriptors' sources.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "data/TextForm.h"
#include "data/ValueType.h"
#include "data/config/SpecificSensorSettings.h"

namespace tavorin {

class VyraDAQSettings;

namespace axis {

// `flagOffset`: where the block's flag byte lies, for chip settings that
// keep bits there; `fill`: how many zero bytes may pad a channel list.
using SettingsFromBytes = std::shared_ptr<SpecificSensorSettings> (*)(const unsigned char* data, unsigned offset,
                                                                     unsigned length, unsigned flagOffset,
                                                                     unsigned fill);
using SettingsFromText = std::shared_ptr<SpecificSensorSettings> (*)(const std::wstring& text);

struct Quantity {
    ValueType quantity;
    const wchar_t* classWord;
    const wchar_t* label;
    const wchar_t* detail;
    SettingsFromBytes fromBytes;
    SettingsFromText fromText;
};

template <class Settings>
Quantity QuantityOf(ValueType quantity, const wchar_t* classWord, const wchar_t* label, const wchar_t* detail)
{
    return {quantity, classWord, label, detail,
            [](const unsigned char* data, unsigned offset, unsigned length, unsigned flagOffset,
               unsigned fill) -> std::shared_ptr<SpecificSensorSettings> {
                if constexpr (std::is_same_v<Settings, VyraDAQSettings>) {
                    return std::make_shared<Settings>(data, offset, length, fill);
                } else {
                    static_cast<void>(fill);
                    return std::make_shared<Settings>(data, offset, length, flagOffset);
                }
            },
            [](const std::wstring& text) -> std::shared_ptr<SpecificSensorSettings> {
                return std::make_shared<Settings>(text);
            }};
}

// The table's entry of `quantity`; null when it has none.
template <std::size_t N>
const Quantity* Find(const Quantity (&table)[N], ValueType quantity)
{
    for (const Quantity& candidate : table) {
        if (candidate.quantity == quantity) {
            return &candidate;
        }
    }
    return nullptr;
}

// The settings' bytes behind the sensitivity, given the block's flag byte.
inline std::function<void(std::vector<unsigned char>&, std::size_t)> SettingsBytes(
    const std::shared_ptr<SpecificSensorSettings>& settings)
{
    return [&settings](std::vector<unsigned char>& bytes, std::size_t flagByte) {
        if (settings) {
            settings->GetBytes(bytes, flagByte);
        }
    };
}

// The settings' key: their nested text form, read (after the sensor id is
// known) by the class of the quantity `quantityOf` gives; a text that class
// refuses is logged with `owner` and leaves no settings.
template <class Descriptor>
text::Field<Descriptor> SettingsField(const Quantity* (*quantityOf)(const Descriptor&), const char* owner)
{
    return text::Custom<Descriptor, std::string>(
               "specificSensorSettings", "", "specificSensorSettings",
               [](std::wostream& out, const Descriptor& descriptor) {
                   out << L'"' << descriptor.specificSensorSettings->ToString() << L'"';
               },
               [quantityOf, owner](Descriptor& descriptor, const std::string& value) {
                   const Quantity* quantity = quantityOf(descriptor);
                   if (quantity == nullptr) {
                       return;
                   }
                   try {
                       descriptor.specificSensorSettings = quantity->fromText(utils::str2wstr(value));
                   } catch (const std::exception& error) {
                       TAVORIN_LOG(0, owner << L" " << utils::str2wstr(error.what()));
                   }
               })
        .WrittenWhen([](const Descriptor& descriptor) { return descriptor.specificSensorSettings != nullptr; })
        .CheckedBy([quantityOf](const Descriptor& descriptor, std::string& refusal) {
            // Without a quantity the text reading leaves the settings out.
            return quantityOf(descriptor) == nullptr ? text::Bounds::Unknown
                                                     : descriptor.specificSensorSettings->TextBounds(refusal);
        });
}

}  // namespace axis
}  // namespace tavorin
