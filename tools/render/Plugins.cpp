/*
 * Keeps a table of the plug-ins chosen at build time by the ZT_RENDER_ flags, each paired with a
 * factory that makes a fresh processor of its type. findPlugin searches that table by exact name,
 * collecting the names it passes for its error message. seedGenerator reaches the engine of a
 * brimmel processor through a dynamic_cast and returns false for any other type.
 */
#include "tools/render/Plugins.h"

#if ZT_RENDER_BRIMMEL
#include "brimmel/BrimmelAudioProcessor.h"
#endif
#if ZT_RENDER_LAGWELL
#include "lagwell/DelayAudioProcessor.h"
#endif
#if ZT_RENDER_TAMBLOR
#include "tamblor/TamblorAudioProcessor.h"
#endif

#include <array>

namespace render
{
namespace
{
template <typename Processor>
std::unique_ptr<zt::FrameProcessor> make()
{
    return std::make_unique<Processor>();
}

// clang-format off
constexpr std::array kPlugins {
#if ZT_RENDER_BRIMMEL
    Plugin { "brimmel", make<brimmel::BrimmelAudioProcessor> },
#endif
#if ZT_RENDER_LAGWELL
    Plugin { "lagwell", make<lagwell::DelayAudioProcessor> },
#endif
#if ZT_RENDER_TAMBLOR
    Plugin { "tamblor", make<tamblor::TamblorAudioProcessor> },
#endif
};
// clang-format on
} // namespace

std::span<const Plugin> plugins()
{
    return kPlugins;
}

const Plugin& findPlugin (const std::string& name)
{
    std::string choices;
    for (const auto& plugin : kPlugins)
    {
        if (name == plugin.name)
            return plugin;
        choices += (choices.empty() ? "" : ", ") + std::string (plugin.name);
    }
    throw RenderError { "no plug-in called '" + name + "' (choose " + choices + ")" };
}

bool seedGenerator ([[maybe_unused]] zt::FrameProcessor& processor, [[maybe_unused]] std::uint32_t seed)
{
#if ZT_RENDER_BRIMMEL
    if (auto* grains = dynamic_cast<brimmel::BrimmelAudioProcessor*> (&processor))
    {
        grains->getEngine().seed (seed);
        return true;
    }
#endif
    return false;
}
} // namespace render
