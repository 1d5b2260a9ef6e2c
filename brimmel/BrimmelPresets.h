#pragma once

#include "frame/FactoryPreset.h"

#include <span>

namespace brimmel
{
/** The factory presets, the defaults first. */
std::span<const zt::FactoryPreset> factoryPresets();
} // namespace brimmel
