#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// Keys of the global settings tree "GLOBAL_INFO" (the file "global.settings",
// shared by every instance) and of the session tree "SessionInfo" (saved in
// each project), with the rules by which their stored values are read.

struct QXVGlobalSettingsKeys
{
    juce::Identifier GLOBAL_INFO;               // the tree's type
    juce::Identifier ENABLE_OPEN_GL;            // int: 1 attaches OpenGL, others render in software
    juce::Identifier POINT_TO_STAGING;          // bool, absent: false
    juce::Identifier FRAME_RATE_INDEX;          // int 0, 1, 2: 15, 30, 60 frames per second
    juce::Identifier EDITOR_SCALE_FACTOR;       // double, editor size / design size
    juce::Identifier TOOLTIP_STATE;             // bool
    juce::Identifier ONBOARDING_FLOW_COMPLETED; // bool, absent: false
    juce::Identifier LOG_LEVEL;                 // int 0 (TRACE) .. 4 (ERROR), absent: 2
    juce::Identifier CRASH_LOG;                 // bool
    juce::Identifier DEV_FEATURES_MODE;         // bool, only ever written by hand
    juce::Identifier DEV_FEATURES_VALUE_TREE;   // child tree of developer flags
    // Developer keys of the standalone application's test sample (a flag in the
    // developer tree and a path). The plug-in never reads them.
    juce::Identifier PLAY_STANDALONE_TEST_SAMPLE;
    juce::Identifier STANDALONE_TEST_SAMPLE_PATH_ID;
    // Base URLs of the maker's web site and back-end (see QXVSiteLinks).
    juce::Identifier SITE_URL;
    juce::Identifier BACKEND_URL;
    juce::Identifier STAGING_BACKEND_URL;
    juce::Identifier PRESET_TAGGINGS_SANITIZED; // bool: the preset-tagging repair of the database has run
    juce::Identifier FACTORY_FOLDER_PATH;       // text: full path of the factory content folder
};
const QXVGlobalSettingsKeys& globalSettingsKeys();

struct QXVSessionKeys
{
    juce::Identifier SessionInfo;                 // the tree's type
    juce::Identifier GLOBAL_BPM_SCALAR;           // double, factor on the host tempo, default 1.0
    juce::Identifier BROWSER_SORT_TYPE;           // int, default 2
    juce::Identifier IS_NEW_SESSION;              // bool, default true
    juce::Identifier SESSION_ID;                  // 32 lower-case hex digits of a version-4 UUID
    juce::Identifier TESSALY_VISIBLE_SLOT;        // int: the effect slot's group the effects area showed last
    juce::Identifier TESSALY_VISIBLE_EFFECT_NODE; // int: the module of the node it showed then
};
const QXVSessionKeys& sessionKeys();

// Editor-wide view choices.
struct QXVViewKeys
{
    juce::Identifier SELECTED_PANEL_ID; // session tree: the panel the editor shows
    juce::Identifier DEFAULT_VIEW;      // global settings: the "Default view" menu's view number (absent: 0)
    juce::Identifier INSTRUMENT_VIEW_SELECTED_TAB_ENGINE; // session tree: the Engine page's engine tab 0 .. 2
    juce::Identifier MOD_MATRIX_FILTER_BYPASS; // session tree: the mod matrix's filter bypass (bool)
    juce::Identifier INSTRUMENT_VIEW_SELECTED_TAB_FILTER_MOD; // session tree: the processing tab 3 .. 5
};
const QXVViewKeys& viewKeys();

// Program-wide session constants, built after every other group (from
// initSharedConstants, last): the session tree's type as text, the sort-type
// key, and the sort key a cloud search sends for each sort type.
const juce::String& sessionInfoKey();         // "SessionInfo"
const juce::Identifier& browserSortTypeKey(); // "BROWSER_SORT_TYPE"
// Exactly {0 "", 1 "alpha", 2 "recent"}.
const std::map<int, juce::String>& sortKeyByBrowserSortType();
// Inserts the pair unless the map holds an entry for that sort type.
void insertSortKey(std::map<int, juce::String>& map, int sortType, const juce::String& key);

// Reading values that come from outside (the settings file, a restored
// session): a text must be a whole decimal number, otherwise it is no number;
// booleans read as 0 and 1.
namespace QXVSettingRules
{
// The value as a finite number, or nothing (void, non-numeric text, NaN, infinity).
std::optional<double> numericValue(const juce::var& value);
// A number truncated and limited to the int range, else the fallback.
int intValue(const juce::var& value, int fallback);
// A number other than 0, else the fallback when it is no number.
bool boolValue(const juce::var& value, bool fallback);

// Frame rates by FRAME_RATE_INDEX and the frame rate submenu's labels.
inline constexpr std::array<double, 3> frameRates{15.0, 30.0, 60.0};
inline constexpr int defaultFrameRateIndex = 2;
const juce::StringArray& frameRateLabels(); // "Low", "Medium", "High"
// The rate a stored index selects; nothing for an index outside 0 .. 2 (the
// store keeps its rate). No number counts as the default index.
std::optional<double> frameRateForIndex(const juce::var& storedIndex);

// LOG_LEVEL: absent or no number reads 2, others are limited to 0 .. 4.
inline constexpr int defaultLogLevel = 2;
int logLevel(const juce::var& storedLevel);
// The log settings items by level: "Trace", "Debug", "Info", "Warning", "Error".
const juce::StringArray& logLevelLabels();

// ENABLE_OPEN_GL: 1 attaches an OpenGL context; every other value uses the
// software renderer. The menu item toggles between 1 and 0.
bool attachesOpenGL(const juce::var& stored);
int toggledOpenGLValue(const juce::var& stored);

// GLOBAL_BPM_SCALAR: the "Internal BPM" items, their labels ("0.25x", "0.5x",
// "Off", "2x", "4x") and their tick (the stored value as a float equals it).
inline constexpr std::array<double, 5> bpmScalarItems{0.25, 0.5, 1.0, 2.0, 4.0};
inline constexpr double defaultBpmScalar = 1.0;
inline constexpr double minBpmScalar = 0.0625;
inline constexpr double maxBpmScalar = 16.0;
juce::String bpmScalarLabel(double item);
bool isBpmScalarItemTicked(double item, const juce::var& stored);
// What the audio thread uses: no number, non-finite or at most 0 gives 1.0;
// others are limited to 0.0625 .. 16.
double sanitisedBpmScalar(const juce::var& stored);

// EDITOR_SCALE_FACTOR: the "Window size" items ("50%" .. "200%"), ticked
// within 0.01 of the stored value.
inline constexpr std::array<double, 11> editorScaleItems{0.5, 0.6,  0.7, 0.8,  0.9, 1.0,
                                                         1.1, 1.25, 1.5, 1.75, 2.0};
// The window's own limits: the menu's smallest item, and four times the
// design size, which a resize by the host may reach and store.
inline constexpr double minEditorScale = 0.5;
inline constexpr double maxEditorScale = 4.0;
juce::String editorScaleLabel(double item);
bool isEditorScaleItemTicked(double item, const juce::var& stored);
// The scale a stored value stands for: nothing (as if absent) for no number,
// non-finite or at most 0; others limited to the window's 0.5 .. 4.
std::optional<double> sanitisedEditorScale(const juce::var& stored);
// Whether a scale fits a display of that size (the editor's design size
// given); without a display, scales up to the largest item (2) fit.
bool editorScaleFits(double scale, std::optional<std::pair<int, int>> displaySize, int designWidth,
                     int designHeight);
// The item nearest to the target that fits (a later item wins only when
// strictly nearer, and is tested only then); 0.5 when none fits.
template <typename Fits> double nearestFittingEditorScale(double target, Fits&& fits)
{
    std::optional<double> best;
    for (const double item : editorScaleItems)
        if ((!best || std::abs(target - item) < std::abs(target - *best)) && fits(item))
            best = item;
    return best.value_or(minEditorScale);
}
// The first written scale: the fitting item nearest to 1.0.
template <typename Fits> double defaultEditorScale(Fits&& fits)
{
    return nearestFittingEditorScale(1.0, std::forward<Fits>(fits));
}

// Every numeric key of the global settings with the values it may hold. A
// stored value is read as: no number (or not finite) gives the fallback (no
// fallback: the key counts as absent); a number is truncated for an integer
// key, then a range key is limited to min .. max while a choice key outside
// its choices gives the fallback; a flag reads 0 or 1.
struct NumericSettingRule
{
    enum class Kind
    {
        flag,  // 0 or 1: any other number reads 1
        range, // limited to min .. max
        choice // one of `choices`, else the fallback
    };
    const char* key;
    Kind kind;
    double min, max;
    bool integer;
    std::optional<double> fallback;
    std::vector<int> choices;
};
const std::vector<NumericSettingRule>& numericSettingRules();
// The valid value a stored one reads as (void when the key counts as absent).
juce::var validSettingValue(const NumericSettingRule& rule, const juce::var& stored);

// SESSION_ID: exactly 32 lower-case hexadecimal digits.
bool isWellFormedSessionId(const juce::String& text);
} // namespace QXVSettingRules

// Builds the keys and lists above (at load, from initSharedConstants).
void initSettingsKeys();
