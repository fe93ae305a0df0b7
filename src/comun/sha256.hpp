// The SHA-256 of a whole buffer as 64 lower-case hexadecimal digits: supporting documents'
// fingerprints, as the database's own sha256() writes them.
#pragma once

#include <string>
#include <string_view>

namespace zulk::comun {

std::string sha256_hex(std::string_view bytes);

}  // namespace zulk::comun
