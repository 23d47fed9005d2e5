#pragma once

#include <string>
#include <typeinfo>

// The readable name of a type as the run-time gives it (demangled where the
// platform mangles), used when logging failures by type.
std::string typeNameOf(const std::type_info& typeInfo);
