#pragma once

#include <cstdint>

/** The VST 2.4 binary interface as Linux hosts load it: record layouts, operation numbers, flags and
    event types, under names of our own. Layouts are those of the 64-bit and 32-bit ABI alike: every
    pointer-sized field is an intptr_t. */
namespace zt::vst2
{
struct EffectRecord;

/** The host's callback: the plug-in asks the host through it. */
using HostCallback = std::intptr_t (*) (EffectRecord*, std::int32_t opcode, std::int32_t index,
                                        std::intptr_t value, void* ptr, float opt);
using Dispatcher = std::intptr_t (*) (EffectRecord*, std::int32_t opcode, std::int32_t index,
                                      std::intptr_t value, void* ptr, float opt);
using ProcessFunction = void (*) (EffectRecord*, float** inputs, float** outputs, std::int32_t frames);
using ProcessDoubleFunction = void (*) (EffectRecord*, double** inputs, double** outputs,
                                        std::int32_t frames);
using SetParameterFunction = void (*) (EffectRecord*, std::int32_t index, float value);
using GetParameterFunction = float (*) (EffectRecord*, std::int32_t index);

/** The record a plug-in hands to its host, field by field in the order hosts read it. */
struct EffectRecord
{
    std::int32_t magic = 0;
    Dispatcher dispatcher = nullptr;
    ProcessFunction processAccumulating = nullptr;
    SetParameterFunction setParameter = nullptr;
    GetParameterFunction getParameter = nullptr;
    std::int32_t numPrograms = 0;
    std::int32_t numParams = 0;
    std::int32_t numInputs = 0;
    std::int32_t numOutputs = 0;
    std::int32_t flags = 0;
    std::intptr_t reserved1 = 0;
    std::intptr_t reserved2 = 0;
    std::int32_t initialDelay = 0;
    std::int32_t realQualities = 0;
    std::int32_t offQualities = 0;
    float ioRatio = 1.0f;
    void* object = nullptr;
    void* user = nullptr;
    std::int32_t uniqueId = 0;
    std::int32_t version = 0;
    ProcessFunction processReplacing = nullptr;
    ProcessDoubleFunction processDoubleReplacing = nullptr;
    char future[56] = {};
};

/** "VstP", the first field of every record. */
constexpr std::int32_t kEffectMagic = 0x56737450;

namespace flags
{
constexpr std::int32_t hasEditor = 1 << 0;
constexpr std::int32_t canReplacing = 1 << 4;
constexpr std::int32_t programChunks = 1 << 5;
constexpr std::int32_t isSynth = 1 << 8;
constexpr std::int32_t noSoundInStop = 1 << 9;
} // namespace flags

/** Requests a host sends through the dispatcher. */
namespace op
{
enum : std::int32_t
{
    open = 0,
    close = 1,
    setProgram = 2,
    getProgram = 3,
    setProgramName = 4,
    getProgramName = 5,
    getParamLabel = 6,
    getParamDisplay = 7,
    getParamName = 8,
    setSampleRate = 10,
    setBlockSize = 11,
    mainsChanged = 12,
    editGetRect = 13,
    editOpen = 14,
    editClose = 15,
    editIdle = 19,
    getChunk = 23,
    setChunk = 24,
    processEvents = 25,
    canBeAutomated = 26,
    stringToParameter = 27,
    getProgramNameIndexed = 29,
    getInputProperties = 33,
    getOutputProperties = 34,
    getPlugCategory = 35,
    setSpeakerArrangement = 42,
    setBypass = 44,
    getEffectName = 45,
    getVendorString = 47,
    getProductString = 48,
    getVendorVersion = 49,
    vendorSpecific = 50,
    canDo = 51,
    getTailSize = 52,
    getVstVersion = 58,
    startProcess = 71,
    stopProcess = 72,
    setProcessPrecision = 77,
};
} // namespace op

/** The vendor request by which hosts give an editor their content scale: index and value are these two
    codes, opt the scale factor. */
constexpr std::int32_t kScaleRequestIndex = 0x50726553; // 'PreS'
constexpr std::int32_t kScaleRequestValue = 0x41654373; // 'AeCs'

/** Requests a plug-in sends through the host callback. */
namespace hostOp
{
enum : std::int32_t
{
    automate = 0,
    version = 1,
    getTime = 7,
    sizeWindow = 15,
    beginEdit = 43,
    endEdit = 44,
};
} // namespace hostOp

/** The host's transport at the current block. */
struct TimeInfo
{
    double samplePos = 0.0;
    double sampleRate = 0.0;
    double nanoSeconds = 0.0;
    double ppqPos = 0.0;
    double tempo = 0.0;
    double barStartPos = 0.0;
    double cycleStartPos = 0.0;
    double cycleEndPos = 0.0;
    std::int32_t timeSigNumerator = 0;
    std::int32_t timeSigDenominator = 0;
    std::int32_t smpteOffset = 0;
    std::int32_t smpteFrameRate = 0;
    std::int32_t samplesToNextClock = 0;
    std::int32_t flags = 0;
};

namespace timeFlags
{
constexpr std::int32_t transportPlaying = 1 << 1;
constexpr std::int32_t tempoValid = 1 << 10;
} // namespace timeFlags

/** One event of a host's event list; a MIDI event carries its bytes in midiData. */
struct Event
{
    std::int32_t type = 0;
    std::int32_t byteSize = 0;
    std::int32_t deltaFrames = 0;
    std::int32_t flags = 0;
    char data[16] = {};
};

struct MidiEvent
{
    std::int32_t type = 0;
    std::int32_t byteSize = 0;
    std::int32_t deltaFrames = 0;
    std::int32_t flags = 0;
    std::int32_t noteLength = 0;
    std::int32_t noteOffset = 0;
    char midiData[4] = {};
    char detune = 0;
    char noteOffVelocity = 0;
    char reserved1 = 0;
    char reserved2 = 0;
};

constexpr std::int32_t kMidiEventType = 1;

/** The host's list of events for the next block; hosts allocate it with as many pointers as events. */
struct Events
{
    std::int32_t numEvents = 0;
    std::intptr_t reserved = 0;
    Event* events[2] = {};
};

/** An editor's rectangle in pixels. */
struct Rect
{
    std::int16_t top = 0;
    std::int16_t left = 0;
    std::int16_t bottom = 0;
    std::int16_t right = 0;
};

/** What a plug-in tells the host about one input or output pin. */
struct PinProperties
{
    char label[64] = {};
    std::int32_t flags = 0;
    std::int32_t arrangementType = 0;
    char shortLabel[8] = {};
    char future[48] = {};
};

namespace pinFlags
{
constexpr std::int32_t isActive = 1 << 0;
constexpr std::int32_t isStereo = 1 << 1;
} // namespace pinFlags

/** The head of a speaker arrangement: hosts follow it with per-speaker records this layer never reads. */
struct SpeakerArrangementHead
{
    std::int32_t type = 0;
    std::int32_t numChannels = 0;
};

/** Text lengths hosts provide for, terminating zero included. */
constexpr int kEffectNameBytes = 32;
constexpr int kVendorBytes = 64;
constexpr int kProgramNameBytes = 24;
/** The format's nominal parameter text is 8 bytes, but every current host gives more; names and texts
    keep 24 characters so "feedbackpolarity" and its kin stay readable. */
constexpr int kParameterTextBytes = 25;

/** The interface version this layer speaks (2.4). */
constexpr std::intptr_t kInterfaceVersion = 2400;
/** The plug-in category "effect". */
constexpr std::intptr_t kCategoryEffect = 1;

static_assert (sizeof (Rect) == 8);
static_assert (sizeof (MidiEvent) == 32);
static_assert (sizeof (Event) == 32);
static_assert (sizeof (PinProperties) == 128);
static_assert (sizeof (TimeInfo) == 88);
static_assert (sizeof (void*) != 8 || sizeof (EffectRecord) == 192);
} // namespace zt::vst2
