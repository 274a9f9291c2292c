// The text keys of the descriptors with axes behind their sampling block,
// drawn from their axis table (axis::Layout in data/config/AxisConfig.h).
// Included only by the descriptors' sources.
#pragma once

#include <string>
#include <vector>

#include "data/TextForm.h"
#include "data/config/AxisConfig.h"

namespace tavorin::axis {

// In the written order: the axes' enables, the wake-up flag, the scales
// with their adopt flag, the offsets with theirs, the sensitivity (cut to
// its 16 bits), then `tail`.
template <class Descriptor>
std::vector<text::Field<Descriptor>> TextFields(const Layout<Descriptor>& layout,
                                                std::vector<text::Field<Descriptor>> tail)
{
    using D = Descriptor;
    const auto numbered = [](const char* key, std::size_t index) { return key + std::to_string(index + 1); };
    std::vector<text::Field<D>> fields;
    for (std::size_t index = 0; index < layout.axes.size(); ++index) {
        const Member<D>& axis = layout.axes[index];
        if (axis.enable != nullptr) {
            fields.push_back(text::Flag(numbered("enable", index), axis.enable, true, axis.enableHelp));
        }
    }
    fields.push_back(text::Flag("wakeupFromLowPower", &D::wakeupFromLowPower, false, "enable wakeup from low power"));
    fields.push_back(text::Flag("adoptScale", &D::adoptScale, false, "adopt scale"));
    for (std::size_t index = 0; index < layout.axes.size(); ++index) {
        fields.push_back(text::Float(numbered("scale", index), layout.axes[index].scale, 1.0f,
                                     layout.axes[index].scaleHelp));
    }
    fields.push_back(text::Flag("adoptOffset", &D::adoptOffset, false, "adopt offset"));
    for (std::size_t index = 0; index < layout.axes.size(); ++index) {
        fields.push_back(text::Signed(numbered("offset", index), layout.axes[index].offset, 0,
                                      layout.axes[index].offsetHelp));
    }
    fields.push_back(text::Unsigned("sensitivity", &D::sensitivity, 1, "sensitivity").Cut());
    for (auto& field : tail) {
        fields.push_back(std::move(field));
    }
    return fields;
}

// The bounds of a descriptor with a sampling block, its parts in the order
// its text constructor reads them: header keys, block keys, its own.
template <class Descriptor>
text::Bounds SampledTextBounds(const Descriptor& descriptor, const text::Form<Descriptor>& form,
                               std::string& refusal)
{
    return text::Then(
        text::Then(descriptor.HeaderTextBounds(refusal), [&] { return descriptor.SamplerTextBounds(refusal); }),
        [&] { return form.Inside(descriptor, refusal); });
}

// The `specificSensorSettings` key of a descriptor that holds no such
// settings: a value given is accepted and logged, none is written.
template <class Descriptor>
text::Field<Descriptor> IgnoredSpecificSettings()
{
    return text::Custom<Descriptor, std::string>(
               "specificSensorSettings", "", "specificSensorSettings", nullptr,
               [](Descriptor&, const std::string& value) { TAVORIN_LOG(-1, utils::str2wstr(value)); })
        .WrittenWhen([](const Descriptor&) { return false; });
}

}  // namespace tavorin::axis
