/*
 * Generates the Turtle text of an LV2 bundle from a processor: describe builds the manifest, the
 * plug-in description with its audio, event and control ports, the UI description and the presets
 * file. Port indices come from PortLayout, so the ports written here match those the running
 * plug-in reads. Each control port takes its kind, unit and labels from findPortHint, looked up by
 * processor name and parameter name, and its default and range from the processor. describePresets
 * loads each factory preset into the processor in turn and reads back its values and state chunk,
 * so it must run after every part that reads the fresh processor's defaults.
 */
#include "formats/lv2/Lv2Turtle.h"

#include "formats/lv2/Lv2Hints.h"
#include "formats/lv2/Lv2Ports.h"
#include "frame/FactoryPresets.h"
#include "frame/FrameProcessor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace zt::lv2
{
namespace
{
/** Significant digits of a control's ends. */
constexpr int kRangeDigits = 6;

// The rdf: prefix is left out here; dsp.ttl appends it after these lines because its scale points
// use rdf:value, while ui.ttl does not need it.
constexpr const char* kPrefixes = "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                                  "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                                  "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                                  "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix midi:  <http://lv2plug.in/ns/ext/midi#> .\n"
                                  "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                                  "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                                  "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
                                  "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
                                  "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                                  "@prefix time:  <http://lv2plug.in/ns/ext/time#> .\n"
                                  "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                                  "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                                  "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

/** The LV2 minor and micro version of a version code 0xMMmmPPPP. */
int minorVersion (std::uint32_t code)
{
    // The top byte (major) is masked away: for 0x01020003 this gives (0x0102 & 0xFF) = 2.
    return static_cast<int> ((code >> 16) & 0xFF);
}

int microVersion (std::uint32_t code)
{
    // The low 16 bits: 0x01020003 gives a micro version of 3.
    return static_cast<int> (code & 0xFFFF);
}

/** One side of a stereo pair: the port, its group and its place in the group. */
void writeAudioPort (std::ostream& out, const std::string& uri, std::uint32_t index, bool input, bool left)
{
    // Symbols come out as in_l, in_r, out_l and out_r, and the group URI uri#in or uri#out names
    // the stereo group resources that describe writes before the plug-in.
    const std::string direction = input ? "in" : "out";
    const std::string side = left ? "l" : "r";
    out << "\t\t[\n\t\t\ta lv2:AudioPort , " << (input ? "lv2:InputPort" : "lv2:OutputPort") << " ;\n"
        << "\t\t\tlv2:index " << index << " ;\n\t\t\tlv2:symbol \"" << direction << "_" << side << "\" ;\n"
        << "\t\t\tlv2:name \"" << (input ? "Input " : "Output ") << (left ? "L" : "R") << "\" ;\n"
        << "\t\t\tpg:group <" << uri << "#" << direction << "> ;\n"
        << "\t\t\tlv2:designation " << (left ? "pg:left" : "pg:right") << " ;\n\t\t] ";
}

/** The range a host shows: the user units of normalised 0 and 1, or the table's whole numbers for a
    selector or a whole-number control. */
std::pair<float, float> userRange (FrameProcessor& processor, int index, PortKind kind)
{
    // A toggle is always declared 0 to 1, whatever the parameter table holds.
    if (kind == PortKind::toggled)
        return { 0.0f, 1.0f };
    // Selectors and whole-number controls use the processor's own minimum and maximum, so
    // scale-point values and integer steps line up with the table.
    if (kind == PortKind::enumeration || kind == PortKind::integer)
        return { processor.getParameterMin (index), processor.getParameterMax (index) };
    // A continuous control converts normalised 0 and 1 to user units; min and max order the pair
    // so the minimum is never above the maximum, even for a range that maps 0 to its higher end.
    const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
    const auto& range = ranged->getNormalisableRange();
    const auto a = range.convertFrom0to1 (0.0f);
    const auto b = range.convertFrom0to1 (1.0f);
    return { std::min (a, b), std::max (a, b) };
}

void writeControlPort (std::ostream& out, FrameProcessor& processor, int index, std::uint32_t port,
                       bool input)
{
    // The parameter name serves as port symbol, label and hint key; with no hint the port is
    // continuous, with no unit and no kind-specific properties.
    const auto name = processor.getParameterName (index).toStdString();
    const auto* hint = findPortHint (processor.getName().toRawUTF8(), name.c_str());
    const auto kind = hint != nullptr ? hint->kind : PortKind::continuous;
    const auto [lower, upper] = userRange (processor, index, kind);
    // The current scaled value, which becomes the default of an input port; describe calls this
    // before any preset is loaded, so it is the fresh processor's default.
    const auto value = processor.getScaledParameter (index);

    // An output port's symbol gets "_out" and its label " (plug-in)", keeping both unique: a
    // parameter "mix" yields ports "mix" and "mix_out".
    out << "\t\t[\n\t\t\ta lv2:ControlPort , " << (input ? "lv2:InputPort" : "lv2:OutputPort") << " ;\n"
        << "\t\t\tlv2:index " << port << " ;\n"
        << "\t\t\tlv2:symbol \"" << name << (input ? "" : "_out") << "\" ;\n"
        << "\t\t\tlv2:name " << turtleString (input ? name : name + " (plug-in)") << " ;\n";
    if (input)
        out << "\t\t\tlv2:default " << turtleNumber (value) << " ;\n";
    // The ends read as the texts do; a value past them is taken as the end itself.
    out << "\t\t\tlv2:minimum " << turtleNumber (lower, kRangeDigits) << " ;\n"
        << "\t\t\tlv2:maximum " << turtleNumber (upper, kRangeDigits) << " ;\n";
    if (hint != nullptr && hint->unit != nullptr)
        out << "\t\t\tunits:unit units:" << hint->unit << " ;\n";

    // Properties are gathered first so they can be joined by commas after a single
    // lv2:portProperty; when there are none no property line is written.
    std::vector<std::string> properties;
    if (kind == PortKind::toggled)
        properties.emplace_back ("lv2:toggled");
    if (kind == PortKind::integer || kind == PortKind::enumeration)
        properties.emplace_back ("lv2:integer");
    if (kind == PortKind::enumeration)
        properties.emplace_back ("lv2:enumeration");
    if (hint != nullptr && hint->logarithmic)
        properties.emplace_back ("pprop:logarithmic");
    // Output ports only report what the plug-in holds, so they are hidden from hosts' generic
    // controls.
    if (!input)
        properties.emplace_back ("pprop:notOnGUI");
    for (size_t p = 0; p < properties.size(); ++p)
        out << (p == 0 ? "\t\t\tlv2:portProperty " : " , ") << properties[p];
    if (!properties.empty())
        out << " ;\n";

    // Each label's value is its position in hint->labels, counting from 0, so a selector's values
    // are assumed to run 0, 1, 2 in label order.
    if (kind == PortKind::enumeration && hint != nullptr)
        for (size_t v = 0; v < hint->labels.size(); ++v)
            out << "\t\t\tlv2:scalePoint [ rdfs:label " << turtleString (hint->labels[v]) << " ; rdf:value "
                << v << " ] ;\n";
    // The port ends with "] " and no separator; the caller adds ",\n" before the next port or
    // ".\n" after the last one.
    out << "\t\t] ";
}

/** A float as a Turtle decimal or double, never an integer: lilv hands a preset's integer values to hosts
    as integers, which some take for no value at all. */
std::string decimalNumber (float value)
{
    // turtleNumber (3.0f) gives "3", which becomes "3.0"; "1e+04" already has an exponent and is
    // left as a double.
    auto text = turtleNumber (value);
    if (text.find_first_of (".eE") == std::string::npos)
        text += ".0";
    return text;
}

/** Every factory preset as the plug-in holds it after loading it: each input control in the ports' units
    and the state chunk the plug-in writes, under the key its state interface reads. */
std::string describePresets (FrameProcessor& processor)
{
    const std::string uri = processor.getIdentity().lv2Uri;
    std::ostringstream out;
    out << "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
        << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
        << "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
        << "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
        << "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
        << "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
        << "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n\n";
    // The key under which the plug-in's state interface stores and reads its chunk.
    out << "<" << uri << kStateSuffix << ">\n\ta rdf:Property ;\n\trdfs:label \"state\" ;\n"
        << "\trdfs:comment \"The plug-in's state chunk: its preset name and every parameter.\" ;\n"
        << "\trdfs:range atom:Chunk .\n";
    for (const auto& preset : processor.getFactoryPresets())
    {
        // Loading the preset changes the processor, so the port values and chunk written below are
        // those it holds after loading; the processor is left on the last preset.
        processor.loadFactoryPreset (preset);
        out << "\n<" << presetUri (uri, preset) << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << uri << "> ;\n"
            << "\trdfs:label " << turtleString (preset.name) << " ;\n"
            << "\trdfs:comment " << turtleString (preset.purpose) << " ;\n\tlv2:port";
        // One entry per parameter, keyed by the same symbol the input control port uses, with the
        // value in user units.
        for (int i = 0; i < processor.getNumParameters(); ++i)
            out << (i == 0 ? " [\n" : " , [\n") << "\t\tlv2:symbol "
                << turtleString (processor.getParameterName (i).toStdString()) << " ;\n\t\tpset:value "
                << decimalNumber (processor.getScaledParameter (i)) << "\n\t]";
        juce::MemoryBlock chunk;
        // The chunk is written as base64 under uri#state, the key the state property above
        // declares.
        processor.getStateInformation (chunk);
        out << " ;\n\tstate:state [\n\t\t<" << uri << kStateSuffix << "> \""
            << juce::Base64::toBase64 (chunk.getData(), chunk.getSize()).toStdString()
            << "\"^^xsd:base64Binary\n\t] .\n";
    }
    return out.str();
}
} // namespace

std::string turtleNumber (float value, int significantDigits)
{
    // NaN and infinities have no Turtle number form, so they are written as 0.
    if (!std::isfinite (value))
        return "0";
    // Turtle reads "1e+04" as a double and "10" as an integer, both fine.
    char text[64] {};
    // With a digit count the value is rounded in general format (20000.123f at 6 digits gives
    // "20000.1", 1234567.0f gives "1.23457e+06"); without one to_chars gives the shortest text
    // that reads back as the same float (0.1f gives "0.1").
    const auto result = significantDigits > 0 ? std::to_chars (text, text + sizeof (text) - 1, value,
                                                               std::chars_format::general, significantDigits)
                                              : std::to_chars (text, text + sizeof (text) - 1, value);
    // to_chars writes no terminator, so the string is taken from the start of the buffer up to
    // result.ptr.
    return { text, result.ptr };
}

std::string turtleString (const std::string& text)
{
    // Only quotes and backslashes are escaped: a"b becomes "a\"b"; every other character, newlines
    // included, is copied unchanged.
    std::string quoted = "\"";
    for (const auto c : text)
    {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

BundleTurtle describe (FrameProcessor& processor, const std::string& binaryName)
{
    const auto& identity = processor.getIdentity();
    const std::string uri = identity.lv2Uri;
    const std::string uiUri = uri + kUiSuffix;
    // With 10 parameters the inputs take ports 5 to 14, the outputs 15 to 24, and there are 25
    // ports in all.
    const PortLayout layout { static_cast<std::uint32_t> (processor.getNumParameters()) };

    BundleTurtle bundle;
    {
        std::ostringstream out;
        // The manifest holds only what hosts need to find the plug-in, its UI and presets, and
        // points to dsp.ttl, ui.ttl and presets.ttl for the rest.
        out << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
            << "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
            << "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
            << "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n\n"
            << "<" << uri << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << binaryName << "> ;\n"
            << "\trdfs:seeAlso <dsp.ttl> .\n\n"
            << "<" << uiUri << ">\n\ta ui:X11UI ;\n\tlv2:binary <" << binaryName << "> ;\n"
            << "\trdfs:seeAlso <ui.ttl> .\n";
        // Hosts list the presets from the manifest alone and read a preset's file when it is chosen.
        for (const auto& preset : processor.getFactoryPresets())
            out << "\n<" << presetUri (uri, preset) << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << uri
                << "> ;\n\trdfs:label " << turtleString (preset.name)
                << " ;\n\trdfs:seeAlso <presets.ttl> .\n";
        bundle.manifest = out.str();
    }
    {
        std::ostringstream out;
        out << kPrefixes << "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n\n";
        // Hosts that build their channels from groups (GStreamer's element, say) see one stereo pair each
        // way.
        out << "<" << uri << "#in>\n\ta pg:StereoGroup , pg:InputGroup ;\n\tlv2:symbol \"in\" ;\n"
            << "\trdfs:label \"Input\" .\n\n"
            << "<" << uri << "#out>\n\ta pg:StereoGroup , pg:OutputGroup ;\n\tlv2:symbol \"out\" ;\n"
            << "\trdfs:label \"Output\" ;\n\tpg:source <" << uri << "#in> .\n\n";
        const std::string maker = identity.manufacturerName;
        const std::string website = identity.website;
        // The minor and micro versions are both taken from versionCode; the major byte goes unused
        // in the description.
        out << "<" << uri << ">\n\ta lv2:Plugin , lv2:DelayPlugin , doap:Project ;\n"
            << "\tdoap:name " << turtleString (identity.displayName) << " ;\n"
            << "\tdoap:homepage <" << website << "> ;\n"
            << "\tdoap:maintainer [ a foaf:Person ; foaf:name " << turtleString (maker)
            << " ; foaf:homepage <" << website << "> ] ;\n"
            << "\tdoap:release [ doap:revision " << turtleString (identity.version) << " ] ;\n"
            << "\tlv2:minorVersion " << minorVersion (identity.versionCode) << " ;\n"
            << "\tlv2:microVersion " << microVersion (identity.versionCode) << " ;\n"
            << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , bufsz:boundedBlockLength "
               ";\n"
            << "\topts:supportedOption bufsz:maxBlockLength , bufsz:nominalBlockLength ;\n"
            << "\tlv2:extensionData state:interface ;\n"
            << "\tui:ui <" << uiUri << "> ;\n"
            << "\tpg:mainInput <" << uri << "#in> ;\n"
            << "\tpg:mainOutput <" << uri << "#out> ;\n"
            << "\tlv2:port\n";

        // The four audio ports are written in PortLayout order 0 to 3, followed by the event port
        // at index 4.
        writeAudioPort (out, uri, PortLayout::kInputLeft, true, true);
        out << ",\n";
        writeAudioPort (out, uri, PortLayout::kInputRight, true, false);
        out << ",\n";
        writeAudioPort (out, uri, PortLayout::kOutputLeft, false, true);
        out << ",\n";
        writeAudioPort (out, uri, PortLayout::kOutputRight, false, false);
        // The event port always accepts time:Position; MIDI events are declared only when the
        // identity receives MIDI, and its name changes to match.
        out << ",\n\t\t[\n\t\t\ta atom:AtomPort , lv2:InputPort ;\n\t\t\tatom:bufferType atom:Sequence ;\n"
            << "\t\t\tatom:supports " << (identity.receivesMidi ? "midi:MidiEvent , " : "")
            << "time:Position ;\n"
            << "\t\t\tlv2:designation lv2:control ;\n"
            << "\t\t\tlv2:portProperty lv2:connectionOptional ;\n"
            << "\t\t\tlv2:index " << PortLayout::kEvents << " ;\n\t\t\tlv2:symbol \"events\" ;\n"
            << "\t\t\tlv2:name \"" << (identity.receivesMidi ? "MIDI and transport" : "Transport") << "\" ;\n"
            << "\t\t] ";
        // All input controls come first, then all output controls, matching the controlIn and
        // controlOut index ranges.
        for (int i = 0; i < processor.getNumParameters(); ++i)
        {
            out << ",\n";
            writeControlPort (out, processor, i, layout.controlIn (static_cast<std::uint32_t> (i)), true);
        }
        for (int i = 0; i < processor.getNumParameters(); ++i)
        {
            out << ",\n";
            writeControlPort (out, processor, i, layout.controlOut (static_cast<std::uint32_t> (i)), false);
        }
        // The final ".\n" closes the plug-in statement after the last port's "] ".
        out << ".\n";
        bundle.plugin = out.str();
    }
    {
        std::ostringstream out;
        // The UI requires a parent window, the idle interface and instance access, since it
        // reaches the running instance directly rather than through ports.
        out << kPrefixes << "<" << uiUri << ">\n\ta ui:X11UI ;\n"
            << "\tlv2:requiredFeature ui:parent , ui:idleInterface , "
               "<http://lv2plug.in/ns/ext/instance-access> ;\n"
            << "\tlv2:optionalFeature ui:resize , ui:noUserResize , ui:touch , urid:map , opts:options ;\n"
            << "\topts:supportedOption ui:scaleFactor ;\n"
            << "\tlv2:extensionData ui:idleInterface .\n";
        bundle.ui = out.str();
    }
    // The presets are described last because describePresets loads each preset into the processor;
    // if it ran earlier, dsp.ttl would record the last preset's values as defaults.
    bundle.presets = describePresets (processor);
    return bundle;
}

std::string presetUri (const std::string& pluginUri, const FactoryPreset& preset)
{
    // For a plug-in URI u the result is u + "#preset-" + the preset's file name, the same URI the
    // manifest and presets.ttl both use.
    return pluginUri + "#preset-" + presetFileName (preset);
}
} // namespace zt::lv2
