#pragma once

// The JSON texts compiled into the program that the admin service's start-up
// steps read: the factory preset tags, the default wavetable pack and the
// default wavetable. Constant and well formed.
namespace QXVDatabaseAdminTexts
{
extern const char* const FACTORY_TAGS_JSON;
extern const char* const DEFAULT_WAVETABLE_PACK_JSON;
extern const char* const DEFAULT_WAVETABLE_JSON;
} // namespace QXVDatabaseAdminTexts
