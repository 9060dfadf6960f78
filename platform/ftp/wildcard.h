// File-name patterns of the put operation, with the Windows rules: '*' any run, '?' one
// character, "*.*" every name, letters compared without regard to ASCII case.
#pragma once

#include <string>

namespace ftp {

bool HasWildcards(const std::string& pattern);
bool WildcardMatch(const std::string& pattern, const std::string& name);

}  // namespace ftp
