#pragma once

#include "frame/FrameProcessor.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace render
{
/** One plug-in the renderer runs: its folder name and how to make a processor of it. */
struct Plugin
{
    const char* name;
    std::unique_ptr<zt::FrameProcessor> (*create)();
};

/** Every plug-in of the line built into the renderer. */
std::span<const Plugin> plugins();

/** The plug-in of that name; a RenderError naming the choices otherwise. */
const Plugin& findPlugin (const std::string& name);

/** Seeds the processor's random generator, so a render can be repeated exactly; false when it has none that
    can be seeded. */
bool seedGenerator (zt::FrameProcessor& processor, std::uint32_t seed);

/** What the command line got wrong, or what could not be done: one line for the user. */
struct RenderError
{
    std::string message;
};
} // namespace render
