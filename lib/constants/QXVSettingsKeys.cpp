/*
 * Supplies the identifiers under which settings and session values are stored, and the rules that
 * turn a stored juce::var into a usable value. Keys, label lists and the rule table are
 * function-local statics, built on the first call and returned by reference, so the order in which
 * they are first used does not matter. Most readers start from numericValue, which takes booleans,
 * numbers and decimal text; intValue and boolValue add a fallback, and the readers for single keys
 * add limits or choices. None of them writes a corrected value back.
 */
#include "QXVSettingsKeys.h"

#include "constants/QXVNodeKindConstants.h"
#include "core/QXVLog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

const QXVGlobalSettingsKeys& globalSettingsKeys()
{
    // The members are filled by position and share one type, so the compiler does not notice two
    // swapped entries. This list must follow the field order of QXVGlobalSettingsKeys, and a new
    // key goes to the same place in both.
    static const QXVGlobalSettingsKeys keys{
        makeConstantKey("GLOBAL_INFO"),
        makeConstantKey("ENABLE_OPEN_GL"),
        makeConstantKey("POINT_TO_STAGING"),
        makeConstantKey("FRAME_RATE_INDEX"),
        makeConstantKey("EDITOR_SCALE_FACTOR"),
        makeConstantKey("TOOLTIP_STATE"),
        makeConstantKey("ONBOARDING_FLOW_COMPLETED"),
        makeConstantKey("LOG_LEVEL"),
        makeConstantKey("CRASH_LOG"),
        makeConstantKey("DEV_FEATURES_MODE"),
        makeConstantKey("DEV_FEATURES_VALUE_TREE"),
        makeConstantKey("PLAY_STANDALONE_TEST_SAMPLE"),
        makeConstantKey("STANDALONE_TEST_SAMPLE_PATH_ID"),
        makeConstantKey("SITE_URL"),
        makeConstantKey("BACKEND_URL"),
        makeConstantKey("STAGING_BACKEND_URL"),
        makeConstantKey("PRESET_TAGGINGS_SANITIZED"),
        makeConstantKey("FACTORY_FOLDER_PATH"),
    };
    return keys;
}

const QXVSessionKeys& sessionKeys()
{
    static const QXVSessionKeys keys{
        makeConstantKey("SessionInfo"),
        makeConstantKey("GLOBAL_BPM_SCALAR"),
        makeConstantKey("BROWSER_SORT_TYPE"),
        makeConstantKey("IS_NEW_SESSION"),
        makeConstantKey("SESSION_ID"),
        makeConstantKey("TESSALY_VISIBLE_SLOT"),
        makeConstantKey("TESSALY_VISIBLE_EFFECT_NODE"),
    };
    return keys;
}

const QXVViewKeys& viewKeys()
{
    static const QXVViewKeys keys{makeConstantKey("SELECTED_PANEL_ID"), makeConstantKey("DEFAULT_VIEW"),
                                  makeConstantKey("INSTRUMENT_VIEW_SELECTED_TAB_ENGINE"),
                                  makeConstantKey("MOD_MATRIX_FILTER_BYPASS"),
                                  makeConstantKey("INSTRUMENT_VIEW_SELECTED_TAB_FILTER_MOD")};
    return keys;
}

const juce::String& sessionInfoKey()
{
    // Asking sessionKeys() builds the group if need be, so this may be the first call of all.
    static const juce::String key = sessionKeys().SessionInfo.toString();
    return key;
}

const juce::Identifier& browserSortTypeKey()
{
    static const juce::Identifier key = sessionKeys().BROWSER_SORT_TYPE;
    return key;
}

void insertSortKey(std::map<int, juce::String>& map, int sortType, const juce::String& key)
{
    // emplace never overwrites: once 1 is "alpha", a second call for 1 leaves "alpha" in place.
    map.emplace(sortType, key);
}

const std::map<int, juce::String>& sortKeyByBrowserSortType()
{
    // The lambda runs once, which lets the map be filled step by step and still be const.
    static const std::map<int, juce::String> map = []
    {
        std::map<int, juce::String> keys;
        insertSortKey(keys, 0, {});
        insertSortKey(keys, 1, "alpha");
        insertSortKey(keys, 2, "recent");
        return keys;
    }();
    return map;
}

namespace QXVSettingRules
{
namespace
{
// Sign, digits, at most one point, an optional exponent; surrounding blanks allowed.
std::optional<double> parseDecimal(const juce::String& text)
{
    const auto trimmed = text.trim();
    // Both pointers look into the trimmed copy, so it has to stay alive until strtod has run.
    const char* begin = trimmed.toRawUTF8();
    const char* p = begin;
    if (*p == '+' || *p == '-')
        ++p;
    bool digits = false;
    while (*p >= '0' && *p <= '9')
        ++p, digits = true;
    if (*p == '.')
    {
        ++p;
        while (*p >= '0' && *p <= '9')
            ++p, digits = true;
    }
    // Refuses an empty text, a lone sign and a lone "."; ".5" and "5." pass, because one digit on
    // either side of the point is enough.
    if (!digits)
        return std::nullopt;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        // An exponent mark needs at least one digit, so "1e" and "1e+" are no numbers, while "1e3"
        // is.
        if (!(*p >= '0' && *p <= '9'))
            return std::nullopt;
        while (*p >= '0' && *p <= '9')
            ++p;
    }
    // Anything left over makes the whole text no number: "12abc" is refused, not read as 12.
    // Hexadecimal text, "inf" and "nan", which strtod would accept, fail in this scan too.
    if (*p != 0)
        return std::nullopt;
    // strtod reads exactly the text checked above (the locale's point is "." here).
    return std::strtod(begin, nullptr);
}
} // namespace

std::optional<double> numericValue(const juce::var& value)
{
    std::optional<double> number;
    if (value.isBool() || value.isInt() || value.isInt64() || value.isDouble())
        number = static_cast<double>(value);
    else if (value.isString())
        number = parseDecimal(value.toString());
    // Well-formed text can still overflow: "1e400" passes the scan and comes back from strtod as
    // infinity.
    if (number && !std::isfinite(*number))
        return std::nullopt;
    return number;
}

int intValue(const juce::var& value, int fallback)
{
    const auto number = numericValue(value);
    if (!number)
        return fallback;
    // Limiting comes before the cast, because converting a double outside the int range is
    // undefined. 3e10 becomes 2147483647; the cast then drops the fraction, so 2.9 gives 2 and
    // -0.5 gives 0.
    const double limited = juce::jlimit(static_cast<double>(std::numeric_limits<int>::min()),
                                        static_cast<double>(std::numeric_limits<int>::max()), *number);
    return static_cast<int>(limited);
}

bool boolValue(const juce::var& value, bool fallback)
{
    const auto number = numericValue(value);
    return number ? *number != 0.0 : fallback;
}

const std::vector<NumericSettingRule>& numericSettingRules()
{
    using Kind = NumericSettingRule::Kind;
    // Each key text must match the identifier's spelling exactly. For choice rules min serves only
    // when there is no fallback, and for flags min and max are not read.
    static const std::vector<NumericSettingRule> rules{
        {"ENABLE_OPEN_GL", Kind::choice, 0, 1, true, 0.0, {0, 1}},
        {"FRAME_RATE_INDEX", Kind::choice, 0, 2, true, static_cast<double>(defaultFrameRateIndex), {0, 1, 2}},
        {"EDITOR_SCALE_FACTOR", Kind::range, minEditorScale, maxEditorScale, false, std::nullopt, {}},
        {"LOG_LEVEL", Kind::range, 0, 4, true, static_cast<double>(defaultLogLevel), {}},
        {"DEFAULT_VIEW", Kind::choice, 0, 3, true, 0.0, {3, 0, 2}},
        {"TOOLTIP_STATE", Kind::flag, 0, 1, true, 1.0, {}},
        {"ONBOARDING_FLOW_COMPLETED", Kind::flag, 0, 1, true, 0.0, {}},
        {"CRASH_LOG", Kind::flag, 0, 1, true, 0.0, {}},
        {"POINT_TO_STAGING", Kind::flag, 0, 1, true, 0.0, {}},
        {"DEV_FEATURES_MODE", Kind::flag, 0, 1, true, 0.0, {}},
        {"PRESET_TAGGINGS_SANITIZED", Kind::flag, 0, 1, true, 0.0, {}},
    };
    return rules;
}

juce::var validSettingValue(const NumericSettingRule& rule, const juce::var& stored)
{
    using Kind = NumericSettingRule::Kind;
    const auto asVar = [&rule](double value) -> juce::var
    { return rule.integer ? juce::var(static_cast<int>(value)) : juce::var(value); };
    auto number = numericValue(stored);
    // A scale of 0 or less stands for nothing, as if absent.
    if (number && std::string_view(rule.key) == "EDITOR_SCALE_FACTOR" && *number <= 0.0)
        number.reset();
    // Without a fallback the result is void, which tells the caller to treat the key as absent;
    // EDITOR_SCALE_FACTOR is the only such rule in the table.
    if (!number)
        return rule.fallback ? asVar(*rule.fallback) : juce::var();
    double value = rule.integer ? static_cast<double>(intValue(*number, 0)) : *number;
    switch (rule.kind)
    {
    case Kind::flag:
        // Tests the number as stored, not the truncated one: 0.5 would truncate to 0 but reads as
        // 1.
        value = *number != 0.0 ? 1.0 : 0.0;
        break;
    case Kind::range:
        // LOG_LEVEL 7.8 is first truncated to 7, then limited to 4; an editor scale of 0.2 becomes
        // 0.5.
        value = juce::jlimit(rule.min, rule.max, value);
        break;
    case Kind::choice:
        // A number that is not listed takes the fallback, not the nearest choice: FRAME_RATE_INDEX
        // 5 gives 2, and DEFAULT_VIEW 1 gives 0 although it lies between min and max.
        if (std::find(rule.choices.begin(), rule.choices.end(), static_cast<int>(value)) ==
            rule.choices.end())
            value = rule.fallback.value_or(rule.min);
        break;
    }
    return asVar(value);
}

const juce::StringArray& frameRateLabels()
{
    static const juce::StringArray labels{"Low", "Medium", "High"};
    return labels;
}

std::optional<double> frameRateForIndex(const juce::var& storedIndex)
{
    // Text such as "fast" takes the default index and gives 60, and 1.9 truncates to 1 and gives
    // 30. A real number out of range, such as 7, gives nothing.
    const int index = intValue(storedIndex, defaultFrameRateIndex);
    if (index < 0 || index >= static_cast<int>(frameRates.size()))
        return std::nullopt;
    return frameRates[static_cast<size_t>(index)];
}

int logLevel(const juce::var& storedLevel)
{
    // One reading of the stored level for the settings menu and the logger.
    return storedLevel.isVoid() ? defaultLogLevel : logLevelFromSetting(storedLevel);
}

const juce::StringArray& logLevelLabels()
{
    static const juce::StringArray labels = []
    {
        juce::StringArray result;
        // The labels are added in level order, so a label's index is its LOG_LEVEL value.
        for (int level = 0; level <= 4; ++level)
        {
            const auto name = logLevelName(static_cast<QXVLogLevel>(level));
            const auto label = name.substring(0, 1) + name.substring(1).toLowerCase();
            result.add(label == "Warn" ? juce::String("Warning") : label);
        }
        return result;
    }();
    return labels;
}

bool attachesOpenGL(const juce::var& stored)
{
    return intValue(stored, 0) == 1;
}

int toggledOpenGLValue(const juce::var& stored)
{
    // Any value that does not attach counts as off, so a stored 2 or an absent value toggles to 1.
    return attachesOpenGL(stored) ? 0 : 1;
}

juce::String bpmScalarLabel(double item)
{
    if (item == defaultBpmScalar)
        return "Off";
    // %g drops trailing zeros, so 2.0 prints as "2" and 0.25 as "0.25"; its default six digits fit
    // the buffer easily.
    char text[32];
    std::snprintf(text, sizeof(text), "%g", item);
    return juce::String(text) + "x";
}

bool isBpmScalarItemTicked(double item, const juce::var& stored)
{
    // No number ticks the "Off" item. A stored 0 is a number and ticks none, although
    // sanitisedBpmScalar reads it as 1.0.
    const double value = numericValue(stored).value_or(defaultBpmScalar);
    return static_cast<float>(value) == static_cast<float>(item);
}

double sanitisedBpmScalar(const juce::var& stored)
{
    const auto value = numericValue(stored);
    // Zero and negative factors give the default rather than the lower limit: 0 becomes 1.0, while
    // 0.01 becomes 0.0625.
    if (!value || *value <= 0.0)
        return defaultBpmScalar;
    return juce::jlimit(minBpmScalar, maxBpmScalar, *value);
}

juce::String editorScaleLabel(double item)
{
    // Rounding absorbs binary error in the product, so a result a hair off 110 still reads "110%".
    return juce::String(juce::roundToInt(item * 100.0)) + "%";
}

bool isEditorScaleItemTicked(double item, const juce::var& stored)
{
    const auto value = numericValue(stored);
    // The extra 1e-9 keeps a difference of 0.01 inside despite rounding, so 1.24 ticks the 1.25
    // item. Items lie at least 0.1 apart, so no value ticks two.
    return value.has_value() && std::abs(*value - item) <= 0.01 + 1e-9;
}

std::optional<double> sanitisedEditorScale(const juce::var& stored)
{
    const auto value = numericValue(stored);
    if (!value || *value <= 0.0)
        return std::nullopt;
    return juce::jlimit(minEditorScale, maxEditorScale, *value);
}

bool editorScaleFits(double scale, std::optional<std::pair<int, int>> displaySize, int designWidth,
                     int designHeight)
{
    // Also keeps the divisions below away from a design size of zero.
    if (!displaySize || designWidth <= 0 || designHeight <= 0)
        return scale <= editorScaleItems.back();
    // Both sides must fit, with 1% of the width and 5% of the height left free. A 1000 x 600
    // design on a 1920 x 1080 display allows 1.9008 by width and 1.71 by height, so 1.5 fits and
    // 1.75 does not.
    return scale <= displaySize->first / static_cast<double>(designWidth) * 0.99 &&
           scale <= displaySize->second / static_cast<double>(designHeight) * 0.95;
}

bool isWellFormedSessionId(const juce::String& text)
{
    // The length test is needed beside the character test, since containsOnly accepts an empty
    // text. Upper-case digits and dashes are refused.
    return text.length() == 32 && text.containsOnly("0123456789abcdef");
}
} // namespace QXVSettingRules

void initSettingsKeys()
{
    // The results are dropped on purpose: the calls only make the statics exist early. Accessors
    // not called here build theirs on first use.
    globalSettingsKeys();
    sessionKeys();
    QXVSettingRules::frameRateLabels();
    QXVSettingRules::logLevelLabels();
}
