#pragma once

#include "frame/FactoryPreset.h"

#include <span>

namespace tamblor
{
/** The factory presets, the defaults first. */
std::span<const zt::FactoryPreset> factoryPresets();
} // namespace tamblor
