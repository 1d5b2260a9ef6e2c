#pragma once

#include "frame/FactoryPreset.h"

#include <span>

namespace lagwell
{
/** The factory presets, the defaults first. */
std::span<const zt::FactoryPreset> factoryPresets();
} // namespace lagwell
