// The security fields of every answer, in one place: the prebuilt heads of
// the posts and the static files, and the Beast responses of the refusals.
#pragma once

#include <string_view>

namespace tovalo::server::http {

// The policy of everything that is not a file of the app (posts, /healthz,
// refusals): nothing may load from it and nothing may frame it.
inline constexpr char kServiceCsp[] = "default-src 'none'; frame-ancestors 'none'";

enum class AnswerKind {
  Service,  // posts, /healthz and refusals: never stored by a cache
  File,     // a static file: its own Cache-Control, set by the caller
};

// Calls field(name, value) for each security field of an answer. csp is the
// policy (kServiceCsp, or the app's for its files and the refusals of their
// paths); empty sends none.
template <class Field>
void ForEachSecurityField(AnswerKind kind, std::string_view csp, Field&& field) {
  field(std::string_view("X-Content-Type-Options"), std::string_view("nosniff"));
  field(std::string_view("Referrer-Policy"), std::string_view("no-referrer"));
  if (kind == AnswerKind::Service) field(std::string_view("Cache-Control"), std::string_view("no-store"));
  if (!csp.empty()) field(std::string_view("Content-Security-Policy"), csp);
}

}  // namespace tovalo::server::http
