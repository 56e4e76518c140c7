// Addresses outside the app, settings of the build: their defaults are set
// once, in the top CMakeLists.txt (TOVALO_*_URL), and reach the game here.
#pragma once

#if !defined(TOVALO_CONTENT_BASE_URL) || !defined(TOVALO_VOTE_BASE_URL) || !defined(TOVALO_STORE_URL) || \
    !defined(TOVALO_SOCIAL_URL)
#error "the game's addresses come from the build: link tovalo_game, which defines TOVALO_*_URL"
#endif

namespace AppLinks {
// Scheme and host of the content service; empty: the page's own origin.
inline constexpr const char* ContentBase = TOVALO_CONTENT_BASE_URL;
// Where votes go; empty: the content host over https.
inline constexpr const char* VoteBase = TOVALO_VOTE_BASE_URL;
inline constexpr const char* StorePage = TOVALO_STORE_URL;
inline constexpr const char* SocialPage = TOVALO_SOCIAL_URL;
}  // namespace AppLinks
