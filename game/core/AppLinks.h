// Addresses outside the app, settings of the build.
#pragma once

#ifndef TOVALO_STORE_URL
#define TOVALO_STORE_URL "https://tovalo.app/store"
#endif

namespace AppLinks {
inline constexpr const char* StorePage = TOVALO_STORE_URL;
}
