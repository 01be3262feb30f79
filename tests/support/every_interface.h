// Every drive interface, for the tests and benchmarks that run over each: a
// new interface joins them all by its entry here.
#pragma once

#include <array>
#include <cstdint>

#include "device/interfaces.h"

constexpr std::array<uint8_t, 3> kEveryInterface = {kInterfaceAspi, kInterfaceSpti, kInterfaceCdrom};
