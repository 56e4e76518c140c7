// gzip (RFC 1952) of a whole text in one call, with zlib.
#pragma once

#include <string>
#include <string_view>

namespace tovalo::server::http {

// The gzip form of in at the best compression; empty if zlib fails.
std::string Gzip(std::string_view in);

}  // namespace tovalo::server::http
