// The factory presets of each LV2 bundle as a host finds and loads them through lilv: the bundle lists
// every preset of the plug-in's bank, and after lilv restores one the plug-in holds exactly its values
// (reported on its output controls in the ports' units) and saves a chunk under the preset's name.
#include "brimmel/BrimmelParameters.h"
#include "brimmel/BrimmelPresets.h"
#include "lagwell/DelayParameters.h"
#include "lagwell/DelayPresets.h"
#include "tamblor/TamblorParameters.h"
#include "tamblor/TamblorPresets.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "tests/support/ChunkAttributes.h"
#include "UriMap.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{
// One plug-in under test: its display name, the bundle directory lilv loads, the plug-in URI
// looked up in that bundle, the function returning its factory bank, and its parameter specs,
// whose names are also the LV2 port symbols.
struct PluginRow
{
    const char* name;
    const char* bundle;
    const char* uri;
    std::span<const zt::FactoryPreset> (*bank)();
    std::span<const zt::ParameterSpec> parameters;
};

// GoogleTest calls this to print a row, so failure messages show the plug-in's name instead of the
// raw bytes of the struct.
void PrintTo (const PluginRow& plugin, std::ostream* out)
{
    *out << plugin.name;
}

// A row exists only for each plug-in whose bundle-path macro is defined at build time, so the
// suite runs just the bundles that were built.
const PluginRow kPlugins[] = {
#ifdef ZT_LV2_TAMBLOR
    { "tamblor", ZT_LV2_TAMBLOR, ZT_LV2_TAMBLOR_URI, tamblor::factoryPresets, tamblor::kParameters },
#endif
#ifdef ZT_LV2_BRIMMEL
    { "brimmel", ZT_LV2_BRIMMEL, ZT_LV2_BRIMMEL_URI, brimmel::factoryPresets, brimmel::kParameters },
#endif
#ifdef ZT_LV2_LAGWELL
    { "lagwell", ZT_LV2_LAGWELL, ZT_LV2_LAGWELL_URI, lagwell::factoryPresets, lagwell::kParameters },
#endif
};

// Frames processed per run call; each audio buffer is allocated to this length.
constexpr std::uint32_t kBlock = 256;

using zt::test::UriMap;

/** What the bank says a parameter holds under a preset, in the ports' units: the panel's value through the
    parameter's own mapping to the stored value and back, or the default. */
float expectedPortValue (const zt::ParameterSpec& spec, const zt::FactoryPreset& preset)
{
    // Round-trips a preset entry through the spec's mapping, so the expected value is whatever
    // that mapping yields, not the raw panel number. With no break, the last entry naming the
    // parameter wins.
    auto normalised = spec.normalisedDefault;
    for (const auto& value : preset.values)
        if (std::strcmp (value.parameter, spec.name) == 0)
            normalised = spec.toNormalised (value.scaled);
    return spec.toScaled (normalised);
}

// Unlike expectedPortValue, this returns on the first matching entry and yields the normalised
// value the plug-in saves in its chunk.
float expectedNormalised (const zt::ParameterSpec& spec, const zt::FactoryPreset& preset)
{
    for (const auto& value : preset.values)
        if (std::strcmp (value.parameter, spec.name) == 0)
            return spec.toNormalised (value.scaled);
    return spec.normalisedDefault;
}

/** One instance of the plug-in with every port connected, as a host runs it. */
class Host
{
public:
    // Connects every port before activation: audio ports to scratch buffers, atom ports to one
    // empty sequence, and all other ports, the control inputs and outputs, to floats that start at
    // their declared defaults. If instantiation fails, nothing is connected and ok() reports
    // false.
    Host (LilvWorld* worldToUse, const LilvPlugin* pluginToUse, std::span<const zt::ParameterSpec> params)
        : world (worldToUse)
        , plugin (pluginToUse)
        , parameters (params)
    {
        const LV2_Feature* features[] { &map.mapFeature, nullptr };
        instance = lilv_plugin_instantiate (plugin, 48000.0, features);
        if (instance == nullptr)
            return;
        const auto ports = lilv_plugin_get_num_ports (plugin);
        // Both vectors are sized to the total port count, so a port index addresses them directly
        // even though each port uses only one of them.
        controls.assign (ports, 0.0f);
        audio.assign (ports, std::vector<float> (kBlock, 0.0f));
        // A sequence whose size covers only its body holds no events; its type must be the mapped
        // Sequence URID for the plug-in to read it.
        events.atom.size = sizeof (LV2_Atom_Sequence_Body);
        events.atom.type = map (LV2_ATOM__Sequence);
        auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        auto* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        for (std::uint32_t i = 0; i < ports; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            if (lilv_port_is_a (plugin, port, audioClass))
                lilv_instance_connect_port (instance, i, audio[i].data());
            else if (lilv_port_is_a (plugin, port, atomClass))
                lilv_instance_connect_port (instance, i, &events);
            else
            {
                // A port without a declared default starts at 0.
                LilvNode* fallback = nullptr;
                lilv_port_get_range (plugin, port, &fallback, nullptr, nullptr);
                controls[i] = fallback != nullptr ? lilv_node_as_float (fallback) : 0.0f;
                lilv_node_free (fallback);
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
        }
        lilv_node_free (audioClass);
        lilv_node_free (atomClass);
        lilv_instance_activate (instance);
        // One block runs before any preset is restored, so the plug-in has already processed its
        // defaults.
        run();
    }

    ~Host()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    bool ok() const { return instance != nullptr; }
    void run() { lilv_instance_run (instance, kBlock); }

    /** lilv's preset loading: the state restored and each port value handed to the host. */
    void restore (const LilvState* state)
    {
        const LV2_Feature* features[] { &map.mapFeature, nullptr };
        lilv_state_restore (state, instance, setPortValue, this, 0, features);
    }

    float control (const char* symbol) const
    {
        auto* node = lilv_new_string (world, symbol);
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, node);
        lilv_node_free (node);
        // An unknown symbol returns -12345 instead of failing, so the bitwise checks in the test
        // report the mismatch with the symbol's name.
        return port != nullptr ? controls[lilv_port_get_index (plugin, port)] : -12345.0f;
    }

    /** The chunk the plug-in's state interface saves now. */
    std::string savedChunk()
    {
        // The state interface is used without a null check, so the plug-in must provide it.
        const auto* state = static_cast<const LV2_State_Interface*> (
            lilv_instance_get_extension_data (instance, LV2_STATE__interface));
        std::string chunk;
        state->save (
            lilv_instance_get_handle (instance),
            [] (LV2_State_Handle handle, std::uint32_t, const void* value, size_t size, std::uint32_t,
                std::uint32_t) -> LV2_State_Status
            {
                // Each stored property overwrites the string, so if the plug-in stores several
                // values only the last one is returned.
                static_cast<std::string*> (handle)->assign (static_cast<const char*> (value), size);
                return LV2_STATE_SUCCESS;
            },
            &chunk, 0, nullptr);
        return chunk;
    }

    UriMap map;

private:
    // lilv's port-value callback: only a 4-byte value typed as an atom Float is copied, into the
    // control slot of the port with that symbol; values of any other size or type, or for unknown
    // symbols, are dropped.
    static void setPortValue (const char* symbol, void* self, const void* value, std::uint32_t size,
                              std::uint32_t type)
    {
        auto& host = *static_cast<Host*> (self);
        if (size != sizeof (float) || type != host.map (LV2_ATOM__Float))
            return;
        auto* node = lilv_new_string (host.world, symbol);
        if (const auto* port = lilv_plugin_get_port_by_symbol (host.plugin, node))
            std::memcpy (&host.controls[lilv_port_get_index (host.plugin, port)], value, sizeof (float));
        lilv_node_free (node);
    }

    LilvWorld* world;
    const LilvPlugin* plugin;
    std::span<const zt::ParameterSpec> parameters;
    LilvInstance* instance = nullptr;
    // One float per port, used both as the input values lilv sets and as the buffers the plug-in
    // writes its output controls into.
    std::vector<float> controls;
    std::vector<std::vector<float>> audio;
    LV2_Atom_Sequence events {};
};

using zt::test::attributesOf;

class Lv2Presets : public testing::TestWithParam<PluginRow>
{
protected:
    // Each test gets a fresh world holding only this bundle, so presets from other installed
    // bundles cannot be listed.
    void SetUp() override
    {
        world = lilv_world_new();
        // The bundle is given as a directory URI ending in a slash, which lilv expects for a
        // bundle.
        auto* bundle = lilv_new_file_uri (world, nullptr, (std::string (GetParam().bundle) + "/").c_str());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
        auto* uri = lilv_new_uri (world, GetParam().uri);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        ASSERT_NE (plugin, nullptr);
    }

    void TearDown() override { lilv_world_free (world); }

    /** The presets the bundle lists for the plug-in, by label. */
    std::map<std::string, const LilvNode*> listedPresets()
    {
        auto* presetClass = lilv_new_uri (world, LV2_PRESETS__Preset);
        auto* label = lilv_new_uri (world, LILV_NS_RDFS "label");
        // Kept as a member because the map returned below points at nodes in this collection;
        // TearDownPresets must run only after the map is no longer used.
        presets = lilv_plugin_get_related (plugin, presetClass);
        std::map<std::string, const LilvNode*> byLabel;
        LILV_FOREACH (nodes, i, presets)
        {
            const auto* preset = lilv_nodes_get (presets, i);
            lilv_world_load_resource (world, preset);
            if (auto* name = lilv_world_get (world, preset, label, nullptr))
            {
                // Keyed by label, so two presets with the same label collapse into one entry, and
                // a preset without a label is left out.
                byLabel[lilv_node_as_string (name)] = preset;
                lilv_node_free (name);
            }
        }
        lilv_node_free (presetClass);
        lilv_node_free (label);
        return byLabel;
    }

    // Frees the nodes behind the last listedPresets() result; calling it twice is harmless because
    // the pointer is reset.
    void TearDownPresets()
    {
        if (presets != nullptr)
            lilv_nodes_free (presets);
        presets = nullptr;
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvNodes* presets = nullptr;
};

TEST_P (Lv2Presets, TheBundleListsEveryPresetOfTheBank)
{
    const auto listed = listedPresets();
    std::set<std::string> names;
    for (const auto& preset : GetParam().bank())
        names.insert (preset.name);
    std::set<std::string> labels;
    for (const auto& [label, node] : listed)
        labels.insert (label);
    // Comparing sets checks both directions: every bank preset is listed, and no listed label is
    // absent from the bank.
    EXPECT_EQ (labels, names);
    TearDownPresets();
}

TEST_P (Lv2Presets, LoadingAPresetLeavesExactlyItsValuesAndName)
{
    const auto listed = listedPresets();
    for (const auto& preset : GetParam().bank())
    {
        SCOPED_TRACE (preset.name);
        const auto found = listed.find (preset.name);
        ASSERT_NE (found, listed.end());

        // A new instance per preset, so values left by an earlier preset cannot pass for this
        // one's.
        Host host (world, plugin, GetParam().parameters);
        ASSERT_TRUE (host.ok());
        // Builds the state from the preset's data in the world, the same path a host takes when it
        // loads a preset.
        auto* state = lilv_state_new_from_world (world, &host.map.feature, found->second);
        ASSERT_NE (state, nullptr);
        EXPECT_STREQ (lilv_state_get_label (state), preset.name);
        host.restore (state);
        lilv_state_free (state);
        // The ports are checked only after these blocks run, so the plug-in has processed the
        // restored values before it reports them.
        host.run();
        host.run();

        for (const auto& spec : GetParam().parameters)
        {
            const auto expected = expectedPortValue (spec, preset);
            // What lilv handed the host for the input control, and what the plug-in reports it holds.
            EXPECT_EQ (std::bit_cast<std::uint32_t> (host.control (spec.name)),
                       std::bit_cast<std::uint32_t> (expected))
                << spec.name << " in: " << host.control (spec.name) << ", expected " << expected;
            // Each parameter's output port uses its symbol plus "_out" and must report the same
            // bits as the input.
            const auto out = host.control ((std::string (spec.name) + "_out").c_str());
            EXPECT_EQ (std::bit_cast<std::uint32_t> (out), std::bit_cast<std::uint32_t> (expected))
                << spec.name << " out: " << out << ", expected " << expected;
        }

        const auto attributes = attributesOf (host.savedChunk());
        // A missing or repeated presetName attribute compares as an empty string and so fails
        // against the preset's name.
        EXPECT_EQ (attributes.count ("presetName") == 1 ? attributes.at ("presetName") : "", preset.name);
        for (const auto& spec : GetParam().parameters)
        {
            // A missing attribute becomes "missing", which strtod parses as 0.0; it passes only
            // when the expected normalised value is exactly +0.0.
            const auto text = attributes.count (spec.name) == 1 ? attributes.at (spec.name) : "missing";
            EXPECT_EQ (
                std::bit_cast<std::uint32_t> (static_cast<float> (std::strtod (text.c_str(), nullptr))),
                std::bit_cast<std::uint32_t> (expectedNormalised (spec, preset)))
                << spec.name << " saved as " << text;
        }
    }
    TearDownPresets();
}

// Names each instance after its row, so a test appears as, for example,
// Bundles/Lv2Presets.TheBundleListsEveryPresetOfTheBank/tamblor.
std::string rowName (const testing::TestParamInfo<PluginRow>& row)
{
    return row.param.name;
}

// Each row in kPlugins runs both tests.
INSTANTIATE_TEST_SUITE_P (Bundles, Lv2Presets, testing::ValuesIn (kPlugins), rowName);
} // namespace
