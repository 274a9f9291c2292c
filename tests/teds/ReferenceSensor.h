// The reference sensor on a DS2430A memory, as a relay's bus holds it: the
// compiled data sheet's first 8 bytes in the application register, the rest
// in the memory behind a first byte that makes the page sum 0.
#pragma once

#include <algorithm>

#include "sim/SimulatedRelay.h"
#include "teds/TedsStreams.h"

namespace tavorin::test {

inline DS2430AImage ReferenceSensor()
{
    DS2430AImage image = DS2430AImage::WithSerial(0);
    const std::vector<std::uint8_t> compiled = ReferenceImage();
    std::copy_n(compiled.begin(), 8, image.otp.begin());
    image.memory = {0x2A};
    std::copy(compiled.begin() + 8, compiled.end(), image.memory.begin() + 1);
    return image;
}

}  // namespace tavorin::test
